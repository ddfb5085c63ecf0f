/*
 * Tests how downloaded files and a new executable are verified by digest and installed into the
 * work directory, and how file checksums are computed and cached. Each test puts its downloads
 * into the shared download store, runs the update with captured output, and then looks at the disk
 * and the log. Updates write to the work directory, while the user directory is the configured
 * write directory, so the tests also check that the latter is in place again afterwards, on
 * failure as well. Checksums are compared with known CRC-32 values.
 */
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include "common/filesizelimit.h"
#include "core/logger.h"
#include "resourcetest.h"
#include "stdext/checksum.h"
#include "stdext/digest.h"
#include "stdext/math.h"
#include "stdext/string.h"

using namespace resourcetest;

namespace {

// A work directory found as the current directory, and a user write
// directory set up the way the scripts do at start.
class FileUpdatesTest : public ResourcesTest
{
protected:
    // The order matters: init.lua must exist and the current directory must be set before the work
    // directory can be discovered by that file.
    void SetUp() override
    {
        ResourcesTest::SetUp();
        writeFile(root() / "work" / "init.lua", "");
        fs::current_path(root() / "work");
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        ASSERT_TRUE(g_resources.setWriteDir(dir("user")));
    }

    std::vector<std::string> newBuilds() const
    {
        std::vector<std::string> names;
        // An installed build is named after the running executable's stem plus a dash and a
        // suffix, so a prefix match finds it without knowing the suffix.
        const std::string prefix = g_resources.getExecutablePath().stem().string() + "-";
        for (const auto& entry : fs::directory_iterator(root() / "work"))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

} // namespace

TEST(Digest, KnownValuesAndForms)
{
    EXPECT_EQ(stdext::md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(stdext::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Digests match in either letter case, and both MD5 and SHA-256 are accepted. An empty or
    // shortened digest matches nothing, so a missing one cannot pass as a match.
    EXPECT_TRUE(stdext::matches_digest("", "D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_TRUE(stdext::matches_digest("abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_FALSE(stdext::matches_digest("abd", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_FALSE(stdext::matches_digest("abc", ""));
    EXPECT_FALSE(stdext::matches_digest("abc", "ba7816bf"));
}

TEST_F(FileUpdatesTest, InstallsVerifiedDownloadsAndRefusesTheRest)
{
    g_downloads.addDownloadedFile("/files/a.txt", "alpha");
    g_downloads.addDownloadedFile("b.txt", "tampered beta");
    g_downloads.addDownloadedFile("c.txt", "gamma");
    g_downloads.addDownloadedFile("e.txt", "epsilon");
    // Its digest in the list is correct, so only the path can be the reason for refusing it.
    g_downloads.addDownloadedFile("../escape.txt", "out");

    std::string upperDigest = stdext::sha256_hex("epsilon");
    stdext::toupper(upperDigest);

    testing::internal::CaptureStdout();
    // Besides two good files, the list has a wrong digest, an empty digest, a file that was not
    // downloaded, an empty name and a path leading outside. One refusal must not stop the others,
    // and all seven entries count in the log line.
    g_resources.updateFiles({
        {"/files/a.txt", stdext::md5_hex("alpha")},
        {"b.txt", stdext::sha256_hex("beta")},
        {"c.txt", ""},
        {"d.txt", stdext::md5_hex("delta")},
        {"e.txt", upperDigest},
        {"", ""},
        {"../escape.txt", stdext::md5_hex("out")},
    });
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(readFile(root() / "work" / "files" / "a.txt"), "alpha");
    EXPECT_EQ(readFile(root() / "work" / "e.txt"), "epsilon");
    EXPECT_FALSE(fs::exists(root() / "work" / "b.txt"));
    EXPECT_FALSE(fs::exists(root() / "work" / "c.txt"));
    EXPECT_FALSE(fs::exists(root() / "work" / "d.txt"));
    EXPECT_FALSE(fs::exists(root() / "escape.txt")) << "names stay inside the work directory";
    for (const char* line : {"Updating client, 7 files",
                             "ERROR: Cannot write file: ../escape.txt",
                             "ERROR: Cannot verify file: b.txt, its digest does not match",
                             "ERROR: Cannot verify file: c.txt, no MD5 or SHA-256 digest given",
                             "ERROR: Cannot find file: d.txt in downloads"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // The previous write directory is back; the work directory searched first, as before.
    const std::string workDir = root().string() + "/work/";
    EXPECT_EQ(g_resources.getWriteDir(), dir("user"));
    EXPECT_EQ(mountedPaths(), (std::vector<std::string>{workDir, dir("user")}));
    // The work directory is mounted but not listed among the search paths.
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{dir("user")}));
    EXPECT_EQ(g_resources.readFileContents("/files/a.txt"), "alpha");
}

// A name holding a NUL byte is refused alone: the names behind it are installed.
TEST_F(FileUpdatesTest, ANameWithANulByteIsRefusedAndTheRestGoOn)
{
    // The length of 12 keeps the zero byte and what follows it; without it the name would end at
    // "bad".
    const std::string badName("bad\0name.txt", 12);
    g_downloads.addDownloadedFile(badName, "bad");
    g_downloads.addDownloadedFile("later.txt", "later");

    testing::internal::CaptureStdout();
    g_resources.updateFiles({{badName, stdext::md5_hex("bad")}, {"later.txt", stdext::md5_hex("later")}});
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_NE(log.find("ERROR: Cannot update file: invalid file name 'bad\\0name.txt': it holds a NUL byte"), std::string::npos) << log;
    EXPECT_EQ(readFile(root() / "work" / "later.txt"), "later");
    // A name cut at its zero byte would have created this file.
    EXPECT_FALSE(fs::exists(root() / "work" / "bad"));
    EXPECT_EQ(g_resources.getWriteDir(), dir("user"));
}

TEST_F(FileUpdatesTest, NewBuildIsExecutableAndVerified)
{
    const std::string body = "#!/bin/sh\necho new build\n";
    g_downloads.addDownloadedFile("bin/client", body);

    testing::internal::CaptureStdout();
    // The download is stored without the leading slash and is still found. With a wrong digest or
    // none, no build may be left behind.
    g_resources.updateExecutable("/bin/client", stdext::md5_hex("something else"));
    g_resources.updateExecutable("/bin/client", "");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(newBuilds().empty());
    EXPECT_NE(log.find("ERROR: Cannot verify file: bin/client, its digest does not match"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: Cannot verify file: bin/client, no MD5 or SHA-256 digest given"), std::string::npos) << log;
    EXPECT_EQ(g_resources.getWriteDir(), dir("user"));

    testing::internal::CaptureStdout();
    g_resources.updateExecutable("/bin/client", stdext::sha256_hex(body));
    log = testing::internal::GetCapturedStdout();
    const auto builds = newBuilds();
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_NE(log.find("Updating binary file: " + builds[0]), std::string::npos) << log;
    const fs::path build = root() / "work" / builds[0];
    EXPECT_EQ(readFile(build), body);
    // The mask limits the comparison to the read, write and execute bits of owner, group and
    // others.
    EXPECT_EQ(fs::status(build).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(g_resources.getWriteDir(), dir("user"));
}

TEST_F(FileUpdatesTest, ShortWritesAreFailures)
{
    // 65536 bytes against a limit of 1000, so neither write below can complete.
    const std::string body(64 * 1024, 'b');
    g_downloads.addDownloadedFile("bin/client", body);

    testing::internal::CaptureStdout();
    {
        // The braces lift the limit before the log is read and checked.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(g_resources.writeFileContents("big.dat", body));
        g_resources.updateExecutable("/bin/client", stdext::md5_hex(body));
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR: Unable to write file 'big.dat': "), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: can't write "), std::string::npos) << log;
    // The next start picks the newest executable build, so a partial file would be a candidate.
    EXPECT_TRUE(newBuilds().empty()) << "a truncated build must not be left for the next start";
    EXPECT_EQ(g_resources.getWriteDir(), dir("user"));
}

TEST_F(FileUpdatesTest, ExecutableUpdateWithoutADownloadEndsTheProgram)
{
    // Under a display the fatal message would wait for its box to be closed.
    const auto withoutBox = [](const char* name) {
        g_logger.setFatalBoxHandler(nullptr);
        g_resources.updateExecutable(name, "");
    };
    // EXPECT_EXIT runs the statement in a child process, so neither the cleared handler nor the
    // exit touches this one. Both calls pass an empty digest, yet the messages speak of the name
    // and the download: those are checked first.
    EXPECT_EXIT(withoutBox("ab"), testing::ExitedWithCode(255), "Invalid executable name");
    EXPECT_EXIT(withoutBox("/bin/missing"), testing::ExitedWithCode(255), "Cannot find executable: bin/missing in downloads");
}

TEST_F(FileUpdatesTest, ChecksumsAreCachedPerPath)
{
    // A cached checksum outlives changes to the file, so the path must be one that has not been
    // summed before; the process id makes it distinctive.
    const std::string name = fmt::format("/sum-{}.txt", getpid());
    EXPECT_EQ(g_resources.fileChecksum(name), "") << "missing: not cached";
    writeFile(root() / "user" / name.substr(1), "abc");
    // The CRC-32 of "abc" in hexadecimal. The failed lookup above left nothing behind, otherwise
    // this would still be empty.
    EXPECT_EQ(g_resources.fileChecksum(name), "352441c2");
    writeFile(root() / "user" / name.substr(1), "changed");
    EXPECT_EQ(g_resources.fileChecksum(name), "352441c2") << "the first checksum sticks";

    const std::string empty = fmt::format("/empty-{}.txt", getpid());
    writeFile(root() / "user" / empty.substr(1), "");
    // The CRC-32 of no data is 0, and it is printed without leading zeros. This keeps an empty
    // file distinct from a missing one, which gives an empty string.
    EXPECT_EQ(g_resources.fileChecksum(empty), "0");
}

TEST_F(FileUpdatesTest, ChecksumsOfTheWholeTreeAndOfTheExecutable)
{
    writeFile(root() / "work" / "mods" / "m.lua", "abc");
    const auto sums = g_resources.filesChecksums();
    // Keys are paths from the root of the mounted tree with a leading slash, and files in
    // subdirectories are included.
    EXPECT_EQ(sums, (std::map<std::string, std::string>{{"/init.lua", "0"}, {"/mods/m.lua", "352441c2"}}));

    EXPECT_EQ(g_resources.getExecutablePath(), fs::canonical("/proc/self/exe"));
    const std::string self = g_resources.selfChecksum();
    // The expected value is computed from the bytes of the running program itself, so it holds for
    // whatever binary contains this test.
    EXPECT_EQ(self, stdext::dec_to_hex(stdext::crc32(readFile("/proc/self/exe"))));
    EXPECT_EQ(g_resources.selfChecksum(), self);
}
