// Lists whose count the server forged far beyond the message: each fails at
// its first short read, and the client never sizes a list from the count.
#include <atomic>
#include <cstdlib>
#include <new>

#include "common/logcapture.h"
#include "core/logger.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"
#include "wiretest.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> s_watching{false};
std::atomic<size_t> s_largest{0};
}

// The largest block asked for while a watch runs, in this whole test binary.
void* operator new(std::size_t size)
{
    if (s_watching.load(std::memory_order_relaxed)) {
        size_t largest = s_largest.load(std::memory_order_relaxed);
        while (size > largest && !s_largest.compare_exchange_weak(largest, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using ForgedCounts = WireTest;

TEST_F(ForgedCounts, FailAtTheFirstShortReadWithoutSizingTheList)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        int feature;
        const char* frame;
    };
    // Each count is the largest its width allows, with no entry after it.
    const Case cases[] = {
        {"supply stash", 1098, 0, "29 ffff"},
        {"groups of an added VIP", 1098, 96, "d2 09000000 0200 416c 01 ff"},
        {"VIP groups", 1098, 96, "d4 ff"},
        {"tracked missions", 1098, 0, "d0 01 03 ff"},
        {"tracked missions with quests", 1410, 0, "d0 01 03 ff"},
        {"reward history", 1098, 0, "e5 ff"},
        {"quest log", 1098, 0, "f0 ffff"},
        {"quest line", 1098, 0, "f1 0100 ff"},
        {"quest line with mission ids", 1200, 0, "f1 0100 ff"},
        {"prey race list", 1098, 0, "e8 00 05 ffff"},
        {"prey wildcard race list", 1098, 0, "e8 00 06 09 0900 09 ffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        useVersion(c.version, {18});
        if (c.feature)
            g_game.enableFeature(c.feature);
        const auto message = [&] {
            const std::string bytes = gameBytes(c.frame);
            auto result = std::make_shared<InputMessage>();
            result->fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            return result;
        };
        // Watched without its log line, whose history grows in blocks of
        // its own.
        const InputMessagePtr watched = message();
        const Fw::LogLevel level = g_logger.getLevel();
        g_logger.setLevel(Fw::LogFatal);
        s_largest = 0;
        s_watching = true;
        m_protocol->parseMessage(watched);
        s_watching = false;
        g_logger.setLevel(level);
        // The shortest list that was sized from a count of 255 entries of a
        // byte each would ask for 255 bytes; the error path asks for less.
        EXPECT_LT(s_largest.load(), 255u);
        LogCapture log;
        m_protocol->parseMessage(message());
        EXPECT_NE(log.text().find("InputMessage eof reached"), std::string::npos) << log.text();
    }
}

}
