/*
 * Stores and looks up downloaded files through the HTTP service and checks that it shares one
 * cache with the resource manager. Files added on one side are read back on the other, with the
 * path's leading slash optional. A last test starts and stops the service itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "http/http.h"
#include "resources/downloadcache.h"
#include "resources/resourcemanager.h"

namespace {

class HttpDownloads : public ::testing::Test
{
protected:
    // The cache is global, so it is emptied before and after each test to keep entries from
    // leaking between them.
    void SetUp() override { g_downloads.clear(); }
    void TearDown() override { g_downloads.clear(); }

    static HttpResultPtr resultWithBody(std::string body)
    {
        auto result = std::make_shared<HttpResult>();
        result->response = std::move(body);
        return result;
    }
};

TEST_F(HttpDownloads, LookedUpByTargetPathWithoutTheLeadingSlash)
{
    Http http;
    http.addDownloadedFile("/img/a.png", resultWithBody("first"));

    for (const char* same : {"/img/a.png", "img/a.png"}) {
        const HttpResultPtr found = http.getDownloadedFile(same);
        ASSERT_NE(found, nullptr) << same;
        EXPECT_EQ(found->response, "first");
        EXPECT_TRUE(found->finished);
    }
    // Exact bytes: no second slash dropped, no case folded.
    for (const char* other : {"//img/a.png", "/Img/a.png", "", "/"})
        EXPECT_EQ(http.getDownloadedFile(other), nullptr) << other;

    // Both spellings lead to one entry, so this second add replaces the body stored under
    // "/img/a.png".
    http.addDownloadedFile("img/a.png", resultWithBody("second"));
    EXPECT_EQ(http.getDownloadedFile("/img/a.png")->response, "second");
}

// The resource manager's "/downloads" paths and the HTTP service see one cache.
TEST_F(HttpDownloads, ShareTheResourceManagersCache)
{
    Http http;
    // The length is given because the literal holds a zero byte, where a plain C string would end:
    // 5 + 1 + 4 = 10 bytes.
    const HttpResultPtr result = resultWithBody(std::string("bytes\0kept", 10));
    http.addDownloadedFile("/img/a.png", result);
    EXPECT_EQ(result->response.size(), 10u) << "the caller's result keeps its body";

    ASSERT_NE(g_downloads.getDownloadedFile("img/a.png"), nullptr);
    EXPECT_EQ(*g_downloads.getDownloadedFile("img/a.png"), result->response);
    EXPECT_TRUE(g_resources.fileExists("/downloads/img/a.png"));

    g_downloads.addDownloadedFile("b.txt", "from the cache");
    ASSERT_NE(http.getDownloadedFile("/b.txt"), nullptr);
    EXPECT_EQ(http.getDownloadedFile("/b.txt")->response, "from the cache");
}

TEST(Http, InitStartsAndTerminateStopsTheService)
{
    Http http;
    http.init();
    // Both calls are repeated to check that a second init or terminate does no harm.
    http.init();
    EXPECT_TRUE(http.isRunning());
    http.terminate();
    EXPECT_FALSE(http.isRunning());
    http.terminate();
}

}
