#pragma once

#include <string>

#include "kzml/declarations.h"
#include "stdext/exception.h"

// Every markup failure: the message names the file (and line) it came from.
class KZMLException : public stdext::exception
{
public:
    // Parser form: the document's source and, when line >= 0, the line.
    KZMLException(const KZMLDocumentPtr& doc, const std::string& error, int line = -1);
    // Lookup and cast form: the node's source, which already ends with its line.
    KZMLException(const KZMLNodePtr& node, const std::string& error);
    KZMLException(const KZMLNode& node, const std::string& error);

    KZMLException(const KZMLException&) = default;
    KZMLException& operator=(const KZMLException&) = default;
    ~KZMLException() noexcept override = default;

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
