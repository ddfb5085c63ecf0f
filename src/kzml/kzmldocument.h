#pragma once

#include <iosfwd>
#include <string>
#include <unordered_map>

#include "kzml/kzmlnode.h"

// The root of a markup file; its own line is never written. Holds the
// variables defined at its top level.
class KZMLDocument : public KZMLNode
{
public:
    using Globals = std::unordered_map<std::string, std::string>;

    static KZMLDocumentPtr create();
    // Through the resource manager; the resolved path becomes the source.
    static KZMLDocumentPtr parse(const std::string& fileName);
    static KZMLDocumentPtr parse(std::istream& in, const std::string& source);

    std::string emit() const override;
    bool save(const std::string& fileName);

    Globals& globals() { return m_globals; }
    const Globals& globals() const { return m_globals; }

private:
    Globals m_globals;
};
