#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kzml/declarations.h"
#include "ui/declarations.h"

// The key parsers a widget's style hook runs, in this order. A failing key
// stops its parser and skips the later ones for that node.
enum class UIStyleParser : uint8_t
{
    Base,
    Image,
    Text,
    // The text editor's own keys, after the three above (uitexteditstyle.cpp).
    TextEdit,
};

// Applies one style key (the child node, tag and value) to the widget;
// throws KZMLException (or a cast error) for a value it rejects.
using UIStyleKeyHandler = void (*)(UIWidget& widget, const KZMLNodePtr& node);

// The keys one parser knows: exact tags, and prefixes ("anchors.") tried
// when no exact tag matches.
class UIStyleKeys
{
public:
    // A key already taken keeps its handler; the second is logged.
    void add(std::string_view key, UIStyleKeyHandler handler);
    void addPrefix(std::string_view prefix, UIStyleKeyHandler handler);
    // Null for a tag no key of this parser takes.
    UIStyleKeyHandler find(std::string_view tag) const;

private:
    absl::flat_hash_map<std::string, UIStyleKeyHandler> m_keys;
    std::vector<std::pair<std::string, UIStyleKeyHandler>> m_prefixes;
};

// Where the files that bring style keys register them.
class UIStyleKeyRegistry
{
public:
    void add(UIStyleParser parser, std::string_view key, UIStyleKeyHandler handler)
    {
        m_parsers[static_cast<size_t>(parser)].add(key, handler);
    }
    void addPrefix(UIStyleParser parser, std::string_view prefix, UIStyleKeyHandler handler)
    {
        m_parsers[static_cast<size_t>(parser)].addPrefix(prefix, handler);
    }
    const UIStyleKeys& keys(UIStyleParser parser) const { return m_parsers[static_cast<size_t>(parser)]; }

private:
    UIStyleKeys m_parsers[4];
};

// The registry, filled on first use by every registration function of
// ui/uistylekeyregistrations.h.
const UIStyleKeyRegistry& uiStyleKeys();
