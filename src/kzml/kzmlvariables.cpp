#include "kzml/kzmlvariables.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "core/logger.h"
#include "kzml/kzmltable.h"
#include "kzml/kzmltext.h"

namespace kzml {

namespace {

// A node's variables over the ones it received; lookups fall through to
// the enclosing scopes, which is the same as copying them in. Names and
// values are views into the table's texts, which outlive the pass. A
// block defines a few variables: they are compared one by one, and hashed
// only when there are many.
class Scope
{
public:
    explicit Scope(const Scope* enclosing) : m_enclosing(enclosing) {}

    const Scope* enclosing() const { return m_enclosing; }

    const std::string_view* find(std::string_view name) const { return search(*this, name); }

    void set(std::string_view name, std::string_view value)
    {
        if (std::string_view* stored = search(*this, name)) {
            *stored = value;
            return;
        }
        m_variables.emplace_back(name, value);
        if (m_variables.size() > IndexFrom) {
            for (size_t i = m_index.size(); i < m_variables.size(); ++i)
                m_index.emplace(hashKey(m_variables[i].first), i);
        }
    }

private:
    static constexpr size_t IndexFrom = 8;

    // The stored value of `name` in this scope, for find() and set().
    template<typename Self>
    static auto search(Self& self, std::string_view name) -> decltype(&self.m_variables.front().second)
    {
        if (!self.m_index.empty()) {
            const auto it = self.m_index.find(hashKey(name));
            return it == self.m_index.end() ? nullptr : &self.m_variables[it->second].second;
        }
        for (auto& [defined, value] : self.m_variables) {
            if (defined == name)
                return &value;
        }
        return nullptr;
    }

    std::vector<std::pair<std::string_view, std::string_view>> m_variables;
    absl::flat_hash_map<absl::string_view, size_t> m_index;
    const Scope* m_enclosing;
};

const std::string_view* lookup(const Scope* scope, std::string_view name)
{
    for (; scope; scope = scope->enclosing()) {
        if (const std::string_view* value = scope->find(name))
            return value;
    }
    return nullptr;
}

std::string_view cleaned(std::string_view text)
{
    return unquoted(trimmed(text));
}

// The name a "$name" (or "$&name") text refers to; empty when it is no reference.
std::string_view referenceName(std::string_view text)
{
    if (text.empty() || text.front() != '$')
        return {};
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '&')
        text.remove_prefix(1);
    return trimmed(text);
}

struct Resolution
{
    bool isReference = false;
    bool resolved = false;
    std::string_view value;
};

Resolution resolve(std::string_view text, const Scope* scope)
{
    Resolution result;
    std::string_view name = referenceName(trimmed(text));
    if (name.empty())
        return result;
    result.isReference = true;

    // Names are views into the text or into stored values, which outlive
    // this call. The set of names followed stays empty, and allocates
    // nothing, for the usual reference that resolves in one step.
    absl::flat_hash_set<std::string_view> following;
    while (true) {
        if (!following.empty() && following.contains(name)) {
            g_logger.error("Circular KZML variable reference: {}", name);
            return result;
        }
        const std::string_view* stored = lookup(scope, name);
        if (!stored) {
            g_logger.error("Undefined KZML variable: {}", name);
            return result;
        }
        const std::string_view next = cleaned(*stored);
        if (next.empty() || next.front() != '$') {
            result.resolved = true;
            result.value = next;
            return result;
        }
        following.insert(name);
        name = referenceName(next);
    }
}

struct Pending
{
    uint32_t record;
    const Scope* received;
};

using Globals = std::unordered_map<std::string, std::string>;

// The record's own definitions, in order; returns the scope its children
// see. Scopes live in `scopes` until the whole table is resolved.
const Scope* defineVariables(NodeTable& table, uint32_t node, const Scope* received, Globals* globals,
                             std::deque<Scope>& scopes)
{
    Scope* own = nullptr;
    const auto store = [&](std::string_view name, std::string_view text) {
        if (!own)
            own = &scopes.emplace_back(received);
        own->set(name, text);
    };

    table.forEachChild(node, [&](uint32_t index) {
        NodeRecord& child = table.records[index];
        if (child.null || !child.tag.starts_with('&'))
            return;
        const std::string_view name = trimmed(child.tag.substr(1));
        if (name.empty()) {
            g_logger.error("Malformed KZML variable: {}", child.tag);
            child.unique = true;
            return;
        }

        std::string_view text = cleaned(child.value);
        const Resolution reference = resolve(text, own ? own : received);
        child.unique = true;
        if (reference.resolved)
            text = reference.value;
        store(name, text);

        // A reference that did not resolve is kept as written, but no global.
        if (globals && !(reference.isReference && !reference.resolved)) {
            auto [global, added] = globals->try_emplace(std::string(name));
            if (!added)
                g_logger.warning("Overriding global KZML variable: {}", name);
            global->second = text;
        }
    });
    return own ? own : received;
}

} // namespace

void resolveVariables(NodeTable& table, Globals& globals)
{
    // Depth first, in document order, without recursion: the tree may be deep.
    std::deque<Scope> scopes;
    std::vector<Pending> pending{{NodeTable::Root, nullptr}};
    std::vector<uint32_t> visited;
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();

        const Scope* scope = current.received;
        if (table.records[current.record].definesVariables)
            scope = defineVariables(table, current.record, current.received,
                                    current.record == NodeTable::Root ? &globals : nullptr, scopes);

        visited.clear();
        table.forEachChild(current.record, [&](uint32_t index) {
            NodeRecord& child = table.records[index];
            if (child.null)
                return;
            if (child.holdsVariables)
                visited.push_back(index);
            if (!child.reference || child.tag.starts_with('&'))
                return;
            const Resolution reference = resolve(child.value, scope);
            if (reference.resolved) {
                child.value = cleaned(reference.value);
                child.reference = false;
            }
        });
        for (auto it = visited.rbegin(); it != visited.rend(); ++it)
            pending.push_back({*it, scope});
    }
}

} // namespace kzml
