#include <gtest/gtest.h>

#include "http/http.h"

namespace {

TEST(Http, DownloadedFilesByTargetPathWithoutTheLeadingSlash)
{
    Http http;
    auto first = std::make_shared<HttpResult>();
    first->body = "first";
    http.addDownloadedFile("/downloads/a.txt", first);

    EXPECT_EQ(http.getDownloadedFile("/downloads/a.txt"), first);
    EXPECT_EQ(http.getDownloadedFile("downloads/a.txt"), first);
    // Exact bytes: no second slash dropped, no case folded.
    for (const char* other : {"//downloads/a.txt", "/Downloads/a.txt", "", "/"})
        EXPECT_EQ(http.getDownloadedFile(other), nullptr) << other;

    auto second = std::make_shared<HttpResult>();
    http.addDownloadedFile("downloads/a.txt", second);
    EXPECT_EQ(http.getDownloadedFile("/downloads/a.txt"), second);
}

TEST(Http, InitStartsAndTerminateStopsTheService)
{
    Http http;
    http.init();
    http.init();
    EXPECT_TRUE(http.isRunning());
    http.terminate();
    EXPECT_FALSE(http.isRunning());
    http.terminate();
}

}
