#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dom/cssparser.h"
#include "dom/htmlnode.h"

// One loaded document of a module: its node tree, the sheets its "style"
// and "link" elements gave, and the radio groups of its radio inputs.
struct HtmlDocument
{
    HtmlNodePtr root;
    // Set only in the working copy that builds a fragment: its parsed root.
    HtmlNodePtr fragment;
    std::string moduleName;
    std::vector<css::StyleSheet> sheets;
    std::unordered_map<std::string, std::shared_ptr<UIWidget>> radioGroups;
};
