#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"

// A resource manager on a temporary folder that tests write asset files
// into, a fresh thing-type catalogue, and a client version with no features.
class ThingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init("things_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(m_version);
        g_things.init();
    }
    void TearDown() override
    {
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setProtocolVersion(0);
        g_resources.terminate();
    }

    // Exactly these features: a new client version clears the others.
    void useVersion(uint16_t version, std::initializer_list<int> features = {})
    {
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(version);
        for (int feature : features)
            g_gameFeatures.enableFeature(feature);
    }
    void writeFile(const std::string& name, const std::string& data) { ::writeFile(m_dir.file(name), data); }
    std::string path(const std::string& name) const { return m_dir.file(name); }

    TempDir m_dir;
    uint16_t m_version{1098};
};
