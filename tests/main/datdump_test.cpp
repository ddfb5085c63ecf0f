// The editor build's definition-file dump, run as a program on a work
// directory with a generated definition file.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "clientprocess.h"
#include "common/assetgen.h"
#include "common/files.h"
#include "common/tempdir.h"

namespace {

// No display: a run that tried to open a window would fail.
const std::map<std::string, std::string> WithoutDisplay{{"DISPLAY", ""}};

class DatDumpProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script logs a line and exits, so its text in the output shows that the client ran
        // its normal start.
        writeFile(m_dir.path() / "init.lua", "g_logger.info('the client started')\ng_app.exit()\n");
        assetgen::writeSyntheticSet((m_dir.path() / "data/things/1098").string(), "Morva");
    }
    // The program's exit code and what it wrote to both streams.
    std::pair<int, std::string> run(const std::filesystem::path& program, const std::string& args)
    {
        // The shell takes the argument after the command string as $0, so the program path needs
        // no quoting, while `args` is split at its spaces. Because of exec the program replaces
        // the shell, and the exit code awaited is its own.
        ClientProcess process(m_dir.path(), {"-c", "exec \"$0\" " + args + " 2>&1", program.string()}, WithoutDisplay, "sh",
                              "/bin/sh");
        // Waiting first matters: it joins the reader, so the output is whole when copied.
        const int code = process.wait();
        return {code, process.output()};
    }

    TempDir m_dir{"kvn-datdump"};
};

} // namespace

TEST_F(DatDumpProgram, TheEditorBuildDumpsInsteadOfStartingAndEnds)
{
    const auto [code, output] = run(KORVALIN_EDITOR_BINARY, "--dump-dat-to-json=1098 --dump-dat-output=out.json");
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output.find("the client started"), std::string::npos) << output;
    const nlohmann::json document = nlohmann::json::parse(readFile(m_dir.path() / "out.json"));
    EXPECT_EQ(document["clientVersion"], 1098);
    EXPECT_EQ(document["categories"]["items"].size(), 4u);
}

TEST_F(DatDumpProgram, AnUnknownArgumentEndsWithItsText)
{
    const auto [code, output] = run(KORVALIN_EDITOR_BINARY, "--dump-dat-to-json=1098 -mobile");
    EXPECT_EQ(code, 1);
    // Comparing the whole output also shows that nothing else was written to either stream.
    EXPECT_EQ(output, "unknown datdump argument: -mobile\n");
}

TEST_F(DatDumpProgram, AFailedWriteToStandardOutputIsAnError)
{
    // Writes to /dev/full fail with "no space left", so the dump cannot be delivered although its
    // input is good.
    ClientProcess process(m_dir.path(), {"-c", "exec \"$0\" --dump-dat-to-json=1098 >/dev/full", KORVALIN_EDITOR_BINARY},
                          WithoutDisplay, "sh", "/bin/sh");
    EXPECT_EQ(process.wait(), 1);
}

TEST_F(DatDumpProgram, TheNormalBuildStartsAsUsual)
{
    const auto [code, output] = run(ClientProcess::binary(), "--dump-dat-to-json=1098 --dump-dat-output=out.json");
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "out.json"));
    // With DISPLAY removed the client cannot open a window, so a message naming the display shows
    // it got that far. The exit code is left unchecked.
    EXPECT_NE(output.find("display"), std::string::npos) << "it went on to open its window: " << output;
}
