#pragma once

#include "common/assetgen.h"
#include "common/tempdir.h"
#include "resources/resourcemanager.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"

// The synthetic set's definitions and sprites loaded from a folder of
// their own for as long as the object lives.
struct SyntheticAssets
{
    SyntheticAssets()
    {
        g_resources.init("view_bench");
        g_resources.addSearchPath(dir.path().string());
        assetgen::SyntheticSet::useVersion();
        g_things.init();
        assetgen::writeSyntheticSet(dir.path().string());
        g_things.loadDat("things");
        g_sprites.loadSpr("things");
    }
    ~SyntheticAssets()
    {
        g_sprites.unload();
        g_things.terminate();
        g_resources.terminate();
    }
    SyntheticAssets(const SyntheticAssets&) = delete;
    SyntheticAssets& operator=(const SyntheticAssets&) = delete;

    TempDir dir;
};
