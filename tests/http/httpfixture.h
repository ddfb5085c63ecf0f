#pragma once

// Drives the HTTP service and the web login as the program does: a Lua
// state on this thread (the logic thread) whose g_http and EnterGame tables
// record every call, and the dispatcher polled until the awaited one arrives.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/tempdir.h"
#include "http/http.h"
#include "common/testca.h"

struct HttpEvent
{
    std::string name;
    // The arguments as Lua's tostring gives them; the operation or request id first.
    std::vector<std::string> args;
};

class HttpServiceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Polls events until the final event `name` of the operation arrives;
    // returns every event of the operation so far. Fails the test after the limit.
    std::vector<HttpEvent> waitForFinal(const std::string& name, int operationId,
                                        std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Polls for a while and returns the events of the operation.
    std::vector<HttpEvent> eventsAfter(int operationId, std::chrono::milliseconds wait);
    std::vector<HttpEvent> events();

    // A CA that the sessions trust through OpenSSL's default paths.
    const TestCa& trustedCa();

    // The temporary folder becomes the working folder until the test ends.
    void enterWorkingFolder();

    Http m_http;
    TempDir m_dir{"kvn-http-tests"};

private:
    std::optional<TestCa> m_ca;
    std::filesystem::path m_previousFolder;
};
