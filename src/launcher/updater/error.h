#pragma once

// The launcher's failures are values that travel up to the update task:
// a message, the system error number that caused it (0 for none) and the
// failure it wraps, so the task can still see a file in use or a
// permission failure under the texts that were added on the way up.

#include <memory>
#include <string>

namespace vask {

// A file of the installation that could not be replaced.
struct FileInUseError
{
    std::string Path; // its manifest path
    // "O arquivo \"<Path>\" está em uso. Feche o jogo e clique em Tentar de novo."
    std::string message() const;
};

class Error
{
public:
    // No failure.
    Error() = default;

    static Error make(std::string message, int systemError = 0);
    // A failure of the system call `what` on `path`, from errno's value.
    static Error system(const std::string& what, const std::string& path, int systemError);
    // The message is `format` with "%v" replaced by the cause's message.
    static Error wrap(const std::string& format, const Error& cause);
    static Error fileInUse(const std::string& path);

    explicit operator bool() const { return m_node != nullptr; }
    const std::string& message() const;
    // The first system error number along the chain, or 0.
    int systemError() const;
    // The first file-in-use failure along the chain, or null.
    const FileInUseError* fileInUse() const;
    // The same failure value (not merely the same text).
    bool is(const Error& other) const { return m_node && m_node == other.m_node; }

private:
    struct Node;
    explicit Error(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<const Node> m_node;
};

} // namespace vask
