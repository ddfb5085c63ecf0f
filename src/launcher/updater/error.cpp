/*
 * Builds failures as immutable nodes behind a shared pointer, where a null pointer means success.
 * wrap puts a new node in front of an existing one, so an Error and those wrapping it share one
 * chain. The lookups walk that chain from the outermost node inwards and stop at the first match.
 */
#include "launcher/updater/error.h"

#include <cstring>
#include <optional>

namespace vask {

struct Error::Node
{
    std::string message;
    int systemError{0};
    std::optional<FileInUseError> inUse;
    std::shared_ptr<const Node> cause;
};

Error Error::make(std::string message, int systemError)
{
    auto node = std::make_shared<Node>();
    node->message = std::move(message);
    node->systemError = systemError;
    return Error(std::move(node));
}

Error Error::system(const std::string& what, const std::string& path, int systemError)
{
    return make(what + " " + path + ": " + std::strerror(systemError), systemError);
}

Error Error::wrap(const std::string& format, const Error& cause)
{
    auto node = std::make_shared<Node>();
    const std::string causeText = cause ? cause.message() : std::string();
    // Just the first "%v" is filled in; a format without one is used as it stands, and the cause's
    // text is then absent.
    const size_t at = format.find("%v");
    node->message = at == std::string::npos ? format : format.substr(0, at) + causeText + format.substr(at + 2);
    // Keeps the cause's number and file reachable, since this node sets neither itself.
    node->cause = cause.m_node;
    return Error(std::move(node));
}

std::string FileInUseError::message() const
{
    return "O arquivo \"" + Path + "\" está em uso. Feche o jogo e clique em Tentar de novo.";
}

Error Error::fileInUse(const std::string& path)
{
    auto node = std::make_shared<Node>();
    node->inUse = FileInUseError{path};
    node->message = node->inUse->message();
    return Error(std::move(node));
}

const std::string& Error::message() const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return m_node ? m_node->message : none;
}

int Error::systemError() const
{
    for (const Node* node = m_node.get(); node; node = node->cause.get()) {
        if (node->systemError != 0)
            return node->systemError;
    }
    return 0;
}

const FileInUseError* Error::fileInUse() const
{
    for (const Node* node = m_node.get(); node; node = node->cause.get()) {
        if (node->inUse)
            return &*node->inUse;
    }
    return nullptr;
}

} // namespace vask
