#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "common/sanitizerruntime.h"

// The client binary as a child process: started in a work directory, its
// standard output collected as it comes, its end awaited.

class ClientProcess
{
public:
    static constexpr std::chrono::seconds DefaultTimeout{60};

    // `env` entries replace or (with an empty value) remove variables; the
    // program path the client sees is the binary's unless `argv0` is given.
    // `program` is the file run: the client binary unless given. With
    // `withStandardError` the output also collects standard error, in the
    // order the two are written, as a terminal shows them.
    ClientProcess(const std::filesystem::path& workDir, std::vector<std::string> args,
                  const std::map<std::string, std::string>& env = {}, const std::string& argv0 = {},
                  const std::filesystem::path& program = binary(), bool withStandardError = false);
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Waits until the output holds `text`; false on time-out or exit first.
    bool waitForOutput(const std::string& text, std::chrono::seconds timeout = DefaultTimeout);
    void signal(int signal);
    // Exit code (128 + n when killed by signal n); -1 on time-out, after
    // which the process is killed.
    int wait(std::chrono::seconds timeout = DefaultTimeout);
    std::string output();

    static std::filesystem::path binary() { return KORVALIN_BINARY; }

private:
    void readOutput(int fd);

    pid_t m_pid{-1};
    int m_exitCode{-1};
    bool m_exited{false};
    bool m_eof{false};
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;
};

bool hasDisplay();

// The texts of the output's "EVENT <text>" lines, which test scripts write
// to show the order things happened in.
std::vector<std::string> events(const std::string& output);

// The repository's sample work directory.
inline const std::filesystem::path SampleData = KVN_SAMPLE_DATA;
