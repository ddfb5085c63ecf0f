/*
 * Pins down the behaviour of file streams in their two modes: reading through the archive layer,
 * and working on a copy in memory after cache() is called. Most tests write known bytes to disk,
 * open them through the resource manager and compare values, positions and exact error messages.
 * Others create a stream, write to it and check the bytes that reach the disk after a flush. The
 * modes must agree on values, but they differ in error text and in when the end of file is
 * reported.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "resourcetest.h"

using namespace resourcetest;

namespace {

class FileStreamTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        // Created files land in this directory, and openWith puts its files there too, so both are
        // found under "/name".
        ASSERT_TRUE(g_resources.setWriteDir(dir("data")));
    }

    // A file of the tree holding `bytes`, opened for reading.
    FileStreamPtr openWith(const std::string& name, std::string_view bytes, bool cached)
    {
        writeFile(root() / "data" / name, bytes);
        FileStreamPtr stream = g_resources.openFile("/" + name);
        if (cached)
            stream->cache();
        return stream;
    }
};

// Low byte first, as the stream stores its 16-bit values and string lengths: 12 becomes 0C 00. The
// braces build the string from two characters, so a zero byte is kept.
std::string le16(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

} // namespace

TEST_F(FileStreamTest, TypedValuesRoundTripThroughEveryMode)
{
    // Written once uncached, once cached; each read back both ways.
    for (const bool cachedWriter : {false, true}) {
        SCOPED_TRACE(cachedWriter ? "cached writer" : "uncached writer");
        FileStreamPtr out = g_resources.createFile("values.bin");
        EXPECT_TRUE(out->isWriteable());
        if (cachedWriter)
            out->cache();
        out->addU8(0xFE);
        out->addU16(0xBEEF);
        out->addU32(0xDEADBEEF);
        out->addString("");
        out->addString("hello, world");
        out->write("\x01\x02\x03", 3);
        out->flush();
        out->close();

        // Integers are little-endian and strings carry a 16-bit length: 7 bytes of numbers, 2 for
        // the empty string, 14 for the text and 3 raw bytes make 26.
        const std::string expected = std::string("\xFE\xEF\xBE\xEF\xBE\xAD\xDE", 7) + le16(0) + le16(12) + "hello, world" + "\x01\x02\x03";
        EXPECT_EQ(readFile(root() / "data" / "values.bin"), expected);

        for (const bool cachedReader : {false, true}) {
            SCOPED_TRACE(cachedReader ? "cached reader" : "uncached reader");
            FileStreamPtr in = g_resources.openFile("/values.bin");
            EXPECT_FALSE(in->isWriteable());
            EXPECT_EQ(in->name(), "/values.bin");
            if (cachedReader)
                in->cache();
            EXPECT_EQ(in->size(), expected.size());
            EXPECT_EQ(in->getU8(), 0xFE);
            EXPECT_EQ(in->getU16(), 0xBEEF);
            EXPECT_EQ(in->getU32(), 0xDEADBEEFu);
            EXPECT_EQ(in->getString(), "");
            EXPECT_EQ(in->getString(), "hello, world");
            // All but the three raw bytes has been consumed, so the position is 23 of 26.
            EXPECT_EQ(in->tell(), expected.size() - 3);
            char tail[3] = {};
            EXPECT_EQ(in->read(tail, 1, 3), 3u);
            EXPECT_EQ(std::string(tail, 3), "\x01\x02\x03");
            // The uncached end-of-file flag is raised by the read that hits the end.
            if (cachedReader) {
                EXPECT_TRUE(in->eof());
            }
            // Reading beyond the end throws in both modes, whatever eof() said before.
            EXPECT_THROW(in->getU8(), stdext::exception);
        }
    }
}

TEST_F(FileStreamTest, CachedReadsFailAtTheEndWithoutArchiveText)
{
    FileStreamPtr in = openWith("four.bin", "\x01\x02\x03\x04", true);
    in->seek(2);
    // Bytes 03 04 at offset 2, low byte first.
    EXPECT_EQ(in->getU16(), 0x0403);

    in->seek(3);
    // One byte is left but two are needed. Nothing is consumed, so the getU8 further down can
    // still fetch the last byte.
    EXPECT_EQ(thrownMessage([&] { in->getU16(); }), "in file '/four.bin': read failed");
    EXPECT_EQ(in->tell(), 3u) << "a failed read keeps the position";
    EXPECT_EQ(thrownMessage([&] { in->getU32(); }), "in file '/four.bin': read failed");
    EXPECT_EQ(in->getU8(), 0x04);
    EXPECT_EQ(thrownMessage([&] { in->getU8(); }), "in file '/four.bin': read failed");
    EXPECT_EQ(in->tell(), 4u) << "a failed read at the end keeps the position";
    EXPECT_TRUE(in->eof());
}

TEST_F(FileStreamTest, UncachedReadFailuresCarryTheArchiveText)
{
    FileStreamPtr in = openWith("one.bin", "\x01", false);
    const std::string message = thrownMessage([&] { in->getU16(); });
    // rfind with position 0 tests for a prefix. The archive library's own wording follows it and
    // is left unchecked beyond being shown on failure.
    EXPECT_EQ(message.rfind("in file '/one.bin': read failed: ", 0), 0u) << message;
}

TEST_F(FileStreamTest, StringLengthLimitInBothModes)
{
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "uncached");
        const std::string longest(FileStream::MaxStringLength, 'x');
        // A string of exactly the longest permitted length, followed by one a single byte longer.
        // The second is refused although all its bytes are there, so the limit is what stops it
        // and not a short file.
        FileStreamPtr in = openWith("strings.bin", le16(8191) + longest + le16(8192) + std::string(8192, 'y'), cached);
        EXPECT_EQ(in->getString(), longest);
        EXPECT_EQ(thrownMessage([&] { in->getString(); }),
                  "in file '/strings.bin': [FileStream::getString] - Read failed because string is too big");
    }
}

TEST_F(FileStreamTest, TruncatedStringFails)
{
    // The length promises 10 bytes, but only 3 follow.
    FileStreamPtr cached = openWith("short.bin", le16(10) + "abc", true);
    EXPECT_EQ(thrownMessage([&] { cached->getString(); }), "in file '/short.bin': [FileStream::getString] - Read failed");

    // Uncached, a short read must not hand back a text with undefined bytes.
    FileStreamPtr uncached = openWith("short2.bin", le16(10) + "abc", false);
    const std::string message = thrownMessage([&] { uncached->getString(); });
    EXPECT_EQ(message.rfind("in file '/short2.bin': read failed: ", 0), 0u) << message;
}

TEST_F(FileStreamTest, CachedSeekBounds)
{
    FileStreamPtr in = openWith("ten.bin", "0123456789", true);
    // The position just behind the last byte is valid and counts as end of file; one further is
    // refused and leaves the position alone.
    in->seek(10);
    EXPECT_TRUE(in->eof());
    EXPECT_EQ(thrownMessage([&] { in->seek(11); }), "in file '/ten.bin': seek failed");
    EXPECT_EQ(in->tell(), 10u);
    in->seek(4);
    in->skip(3);
    EXPECT_EQ(in->tell(), 7u);
    EXPECT_FALSE(in->eof());
    EXPECT_THROW(in->skip(4), stdext::exception);
    // A count that would wrap the position round to the front is past the end too.
    EXPECT_EQ(thrownMessage([&] { in->skip(UINT32_MAX); }), "in file '/ten.bin': seek failed");
    EXPECT_EQ(in->tell(), 7u);
}

TEST_F(FileStreamTest, CacheKeepsTheUncachedPosition)
{
    FileStreamPtr in = openWith("pos.bin", "\x01\x02\x03\x04\x05", false);
    // Moves the uncached position to 2 first, so that cache() has a position to carry over.
    EXPECT_EQ(in->getU16(), 0x0201);
    in->cache();
    EXPECT_TRUE(in->isCaching());
    EXPECT_EQ(in->tell(), 2u);
    EXPECT_EQ(in->getU8(), 0x03);
    // The file has moved to memory: renaming it away does not matter any more.
    fs::remove(root() / "data" / "pos.bin");
    EXPECT_EQ(in->getU16(), 0x0504);
}

TEST_F(FileStreamTest, CachingTwiceKeepsTheCachedBytes)
{
    FileStreamPtr in = openWith("twice.bin", "\x01\x02\x03\x04\x05\x06", true);
    EXPECT_EQ(in->getU16(), 0x0201);
    // A repeated call must neither reload from the current position nor rewind: size 6 and
    // position 2 both stay.
    in->cache();
    EXPECT_EQ(in->size(), 6u);
    EXPECT_EQ(in->tell(), 2u);
    char rest[4] = {};
    EXPECT_EQ(in->read(rest, 1, 4), 4u);
    EXPECT_EQ(std::string(rest, 4), "\x03\x04\x05\x06");
    EXPECT_TRUE(in->eof());
}

TEST_F(FileStreamTest, CachedElementReadStopsAtTheLastWholeElement)
{
    // The padding puts the read at offset 12 of 22. Ten bytes remain, which is two whole elements
    // of four; a limit taken from the full size instead would allow all three.
    std::string data(12, '\0');
    data.append("abcdefghij");
    FileStreamPtr in = openWith("elements.bin", data, true);
    in->seek(12);
    char buffer[12] = {};
    EXPECT_EQ(in->read(buffer, 4, 3), 2u);
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
    // Only whole elements are consumed: 12 + 8 = 20, with "ij" left unread.
    EXPECT_EQ(in->tell(), 20u);
}

TEST_F(FileStreamTest, CachedWriterPatchesInPlaceButAppendsBytes)
{
    FileStreamPtr out = g_resources.createFile("patch.bin");
    out->cache();
    out->addU32(0);
    out->addU16(0x1111);
    // Six bytes so far, so the position after the two appends is also the size.
    const uint32_t end = out->tell();
    out->seek(0);
    out->addU16(0xABCD);  // overwrites in place
    EXPECT_EQ(out->tell(), 2u);
    out->seek(1);
    // Unlike addU16, a single byte is appended wherever the position stands, so here it becomes
    // byte 6 and the size grows to 7.
    out->addU8(0x77);     // lands at the end, not at the position
    EXPECT_EQ(out->size(), end + 1);
    out->seek(end + 1);
    out->addU32(0x04030201);
    out->flush();
    out->close();
    // The explicit length is needed because the zeros at offsets 2 and 3 would end a plain
    // literal.
    EXPECT_EQ(readFile(root() / "data" / "patch.bin"), std::string("\xCD\xAB\x00\x00\x11\x11\x77\x01\x02\x03\x04", 11));
}

TEST_F(FileStreamTest, FlushNeedsAWriteableStream)
{
    FileStreamPtr in = openWith("readonly.bin", "x", false);
    EXPECT_EQ(thrownMessage([&] { in->flush(); }), "in file '/readonly.bin': filestream is not writeable");

    FileStreamPtr out = g_resources.createFile("plain.bin");
    // Stored low byte first as 61 62, the letters "ab".
    out->addU16(0x6261);
    out->flush();
    // Read before close(), so the flush alone must have brought the bytes to disk.
    EXPECT_EQ(readFile(root() / "data" / "plain.bin"), "ab");
    out->close();
}

TEST_F(FileStreamTest, ClosedStreamsFailCleanly)
{
    FileStreamPtr cached = openWith("closed.bin", "abcd", true);
    cached->close();
    // Closing drops the cached bytes, so a later read fails like one at the end of an empty file.
    EXPECT_EQ(cached->size(), 0u);
    EXPECT_EQ(thrownMessage([&] { cached->getU8(); }), "in file '/closed.bin': read failed");

    FileStreamPtr uncached = g_resources.openFile("/closed.bin");
    uncached->close();
    EXPECT_TRUE(uncached->eof());
    EXPECT_EQ(uncached->tell(), 0u);
    EXPECT_EQ(uncached->size(), 0u);
    // With no open handle there is no archive error to quote, so the message ends after "read
    // failed" in this mode too.
    EXPECT_EQ(thrownMessage([&] { uncached->getU32(); }), "in file '/closed.bin': read failed");
    EXPECT_EQ(thrownMessage([&] { uncached->seek(0); }), "in file '/closed.bin': seek failed");
    uncached->close();  // a second close is harmless
}

TEST_F(FileStreamTest, StreamMayOutliveTheArchiveLayer)
{
    FileStreamPtr in = openWith("late.bin", "abcd", false);
    g_resources.terminate();
    in.reset();  // must neither crash nor touch the dead handle
    // Brings the archive layer back up, since the rest of the fixture and later tests depend on
    // it.
    g_resources.init("resources_tests");
}

TEST_F(FileStreamTest, TextTooLongForItsLengthFieldIsRefused)
{
    FileStreamPtr out = g_resources.createFile("long.bin");
    out->cache();
    // The 16-bit length field ends at 65535. The refusal comes before anything is written, so the
    // stream stays empty instead of holding a stray length.
    EXPECT_EQ(thrownMessage([&] { out->addString(std::string(70000, 'z')); }),
              "in file 'long.bin': [FileStream::addString] - Write failed because string is too big (70000 bytes)");
    EXPECT_EQ(out->size(), 0u);
}

TEST_F(FileStreamTest, FilesOfTwoGibibytesAreRefused)
{
    const fs::path big = root() / "data" / "big.bin";
    writeFile(big, "");
    // 2147483648 bytes, one more than a signed 32-bit integer can hold.
    fs::resize_file(big, 2ull << 30);  // sparse: costs no disk

    FileStreamPtr in = g_resources.openFile("/big.bin");
    const std::string message = thrownMessage([&] { in->cache(); });
    EXPECT_NE(message.find("file is too large (2147483648 bytes"), std::string::npos) << message;
    // The size is refused before the stream switches modes.
    EXPECT_FALSE(in->isCaching());

    const std::string contents = thrownMessage([&] { g_resources.readFileContents("/big.bin"); });
    EXPECT_NE(contents.find("unable to read file '/big.bin': file is too large"), std::string::npos) << contents;

    testing::internal::CaptureStdout();
    // Unlike the two calls above, the checksum does not throw: it logs the reason and returns an
    // empty string.
    EXPECT_EQ(g_resources.fileChecksum("/big.bin"), "");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR: Unable to compute the checksum of '/big.bin': unable to read file '/big.bin': file is too large"), std::string::npos) << log;
}

TEST_F(FileStreamTest, BulkReadsMatchValueReadsInBothModes)
{
    const std::string data("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "uncached");
        FileStreamPtr in = openWith("bulk.bin", data, cached);
        uint8_t bytes[1] = {};
        uint16_t halves[2] = {};
        uint32_t words[1] = {};
        // One byte, two halves and one word use up all 9 bytes, with no padding or alignment
        // between them.
        in->getU8s(bytes, 1);
        in->getU16s(halves, 2);
        in->getU32s(words, 1);
        EXPECT_EQ(bytes[0], 0x01);
        EXPECT_EQ(halves[0], 0x0302);
        EXPECT_EQ(halves[1], 0x0504);
        EXPECT_EQ(words[0], 0x09080706u);
        EXPECT_EQ(in->tell(), 9u);
        // A count of zero is valid even at the end of the file.
        in->getU16s(halves, 0);
        in->seek(7);
        // Two bytes remain at offset 7, but two halves need four.
        EXPECT_THROW(in->getU16s(halves, 2), stdext::exception);
    }
}

TEST_F(FileStreamTest, CachedReaderTakesWritesInMemory)
{
    FileStreamPtr in = openWith("edit.bin", "\x01\x02\x03\x04", true);
    in->seek(1);
    // Overwrites offsets 1 and 2 with AA BB, so the memory holds 01 AA BB 04, which reads as
    // 0x04BBAA01.
    in->addU16(0xBBAA);
    EXPECT_EQ(in->tell(), 3u);
    in->seek(0);
    EXPECT_EQ(in->getU32(), 0x04BBAA01u);
    EXPECT_EQ(readFile(root() / "data" / "edit.bin"), "\x01\x02\x03\x04") << "the file itself is untouched";
}
