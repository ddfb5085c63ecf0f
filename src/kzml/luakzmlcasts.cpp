#include "kzml/luakzmlcasts.h"

#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "kzml/kzmlnode.h"
#include "lua/luainterface.h"
#include "stdext/cast.h"
#include "stdext/exception.h"

namespace {

void pushChildValue(const KZMLNodePtr& child, bool& gaveValue);

// The table of a node's children. At the top level every child takes its
// place, nil or not; inside, children without a value are left out.
void pushChildrenTable(const KZMLNodePtr& node, bool topLevel, bool& anyValue)
{
    g_lua.newTable();
    anyValue = false;
    int index = 1;
    for (const KZMLNodePtr& child : node->children()) {
        bool gaveValue = false;
        pushChildValue(child, gaveValue);
        anyValue = anyValue || gaveValue;
        if (!topLevel && !gaveValue) {
            g_lua.pop();
            continue;
        }
        if (child->isUnique() && (child->hasTag() || !topLevel))
            g_lua.setField(child->tag());
        else
            g_lua.rawSeti(++index);
    }
}

void pushChildValue(const KZMLNodePtr& child, bool& gaveValue)
{
    gaveValue = true;
    if (child->hasValue()) {
        const std::string_view text = child->value();
        bool flag;
        int integer;
        double number;
        if (stdext::cast(text, flag))
            g_lua.pushBoolean(flag);
        else if (stdext::cast(text, integer))
            g_lua.pushInteger(integer);
        else if (stdext::cast(text, number))
            g_lua.pushNumber(number);
        else
            g_lua.pushString(text);
        return;
    }
    if (child->hasChildren()) {
        bool anyValue;
        pushChildrenTable(child, false, anyValue);
        if (anyValue)
            return;
        g_lua.pop();
    }
    g_lua.pushNil();
    gaveValue = false;
}

// Far deeper than any settings tree; deep enough tables would overflow the
// stack here and in every recursion over the node (emitting, destroying).
constexpr size_t MaxTableDepth = 100;

// `path` holds the tables being read, outermost first: a table met again on
// it contains itself, and reading it would never end.
void readTable(int index, const KZMLNodePtr& node, std::vector<const void*>& path)
{
    const void* table = lua_topointer(g_lua.getLuaState(), index);
    for (const void* outer : path) {
        if (outer == table)
            throw stdext::exception("cannot read a table that contains itself as a node");
    }
    if (path.size() >= MaxTableDepth)
        throw stdext::exception("cannot read a table nested deeper than {} levels as a node", MaxTableDepth);
    path.push_back(table);

    g_lua.pushValue(index);
    g_lua.pushNil();
    while (g_lua.next(-2)) {
        // The key's text from a copy, so the traversal keeps its key.
        std::string tag;
        if (g_lua.isString(-2)) {
            g_lua.pushValue(-2);
            tag = g_lua.popString();
        }
        if (g_lua.isTable(-1)) {
            KZMLNodePtr child = KZMLNode::create(std::string(), true);
            readTable(-1, child, path);
            if (tag.empty())
                child->setUnique(false);
            else
                child->setTag(tag);
            node->addChild(child);
        } else {
            std::string text;
            if (g_lua.isBoolean(-1))
                text = g_lua.toBoolean(-1) ? "true" : "false";
            else if (g_lua.isString(-1))
                text = g_lua.toString(-1);
            if (tag.empty())
                node->writeIn(std::move(text));
            else
                node->addChild(KZMLNode::create(std::move(tag), std::move(text)));
        }
        g_lua.pop();
    }
    g_lua.pop();
    path.pop_back();
}

} // namespace

int push_luavalue(const KZMLNodePtr& node)
{
    if (!node) {
        g_lua.pushNil();
        return 1;
    }
    bool anyValue;
    pushChildrenTable(node, true, anyValue);
    return 1;
}

bool luavalue_cast(int index, KZMLNodePtr& node)
{
    node = KZMLNode::create(std::string(), true);
    if (!g_lua.isTable(index))
        return false;
    std::vector<const void*> path;
    readTable(index, node, path);
    return true;
}
