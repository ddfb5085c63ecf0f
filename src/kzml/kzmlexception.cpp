/*
 * Composes the whole message when the exception is built, so what() only hands out a stored
 * string. A null document or node counts as having no source.
 */
#include "kzml/kzmlexception.h"

#include "kzml/kzmldocument.h"

namespace {

std::string composeMessage(const std::string& source, const std::string& error, int line)
{
    std::string message = "KZML error";
    if (!source.empty()) {
        message += " in '" + source + "'";
        if (line >= 0)
            message += " at line " + std::to_string(line);
    }
    message += ": ";
    message += error;
    return message;
}

} // namespace

KZMLException::KZMLException(const KZMLDocumentPtr& doc, const std::string& error, int line)
    : m_message(composeMessage(doc ? doc->source() : std::string(), error, line))
{
}

KZMLException::KZMLException(const KZMLNodePtr& node, const std::string& error)
    : m_message(composeMessage(node ? node->source() : std::string(), error, -1))
{
}

KZMLException::KZMLException(const KZMLNode& node, const std::string& error)
    : m_message(composeMessage(node.source(), error, -1))
{
}
