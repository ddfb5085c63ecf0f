#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/childprocess.h"

// Runs xdotool with the arguments (a failure counts against the test); its
// first output line, such as the window id that "search" prints.
inline std::string xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildResult result = runChild(argv);
    EXPECT_EQ(result.exitCode, 0) << args.front();
    return result.output.substr(0, result.output.find('\n'));
}
