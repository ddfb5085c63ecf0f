#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// Test-side process helpers: tools such as xdotool, xprop and xclip run
// with an argument vector, never through a shell.
struct ChildResult
{
    int exitCode{-1};
    std::string output;
};

// Runs the program to its end and returns its exit code and standard output.
ChildResult runChild(const std::vector<std::string>& argv);

// Starts the program and returns at once; reap it with waitChild.
pid_t startChild(const std::vector<std::string>& argv);
// Non-blocking when `block` is false: exit code, or -1 while it still runs.
int waitChild(pid_t pid, bool block);
