#include "kzml/kzmlvariables.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "core/logger.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmltext.h"

namespace kzml {

namespace {

// A node's variables over the ones it received; lookups fall through to
// the enclosing scopes, which is the same as copying them in.
struct Scope
{
    absl::flat_hash_map<std::string, std::string> variables;
    const Scope* enclosing = nullptr;
};

const std::string* lookup(const Scope* scope, std::string_view name)
{
    for (; scope; scope = scope->enclosing) {
        // This Abseil build has its own string view type.
        const auto it = scope->variables.find(absl::string_view(name.data(), name.size()));
        if (it != scope->variables.end())
            return &it->second;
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
    std::string value;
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
        if (following.contains(name)) {
            g_logger.error("Circular KZML variable reference: {}", name);
            return result;
        }
        const std::string* stored = lookup(scope, name);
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

// The tree is held by the document throughout, so plain pointers do.
struct Pending
{
    const KZMLNode* node;
    const Scope* received;
};

// The node's own definitions, in order; returns the scope its children see.
// Scopes live in `scopes` until the whole document is resolved.
const Scope* defineVariables(const KZMLNode& node, const Scope* received, KZMLDocument::Globals* globals,
                             std::deque<Scope>& scopes)
{
    Scope* own = nullptr;
    const auto store = [&](const std::string& name, std::string_view text) {
        if (!own)
            own = &scopes.emplace_back(Scope{{}, received});
        own->variables[name] = std::string(text);
    };

    for (const KZMLNodePtr& child : node.rawChildren()) {
        if (child->isNull() || !child->tag().starts_with('&'))
            continue;
        const std::string name(trimmed(std::string_view(child->tag()).substr(1)));
        if (name.empty()) {
            g_logger.error("Malformed KZML variable: {}", child->tag());
            child->setUnique(true);
            continue;
        }

        std::string text(cleaned(child->value()));
        const Resolution reference = resolve(text, own ? own : received);
        child->setUnique(true);
        if (reference.isReference && !reference.resolved) {
            store(name, text);
            continue;
        }
        if (reference.resolved)
            text = reference.value;
        store(name, text);

        if (globals) {
            if (globals->contains(name))
                g_logger.warning("Overriding global KZML variable: {}", name);
            (*globals)[name] = text;
        }
    }
    return own ? own : received;
}

} // namespace

void resolveVariables(const KZMLDocumentPtr& doc)
{
    // Depth first, in document order, without recursion: the tree may be deep.
    std::deque<Scope> scopes;
    std::vector<Pending> pending{{doc.get(), nullptr}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();

        KZMLDocument::Globals* globals = current.node == doc.get() ? &doc->globals() : nullptr;
        const Scope* scope = defineVariables(*current.node, current.received, globals, scopes);

        const KZMLNodeList& children = current.node->rawChildren();
        for (const KZMLNodePtr& child : children) {
            if (child->isNull() || child->tag().starts_with('&'))
                continue;
            const Resolution reference = resolve(child->value(), scope);
            if (reference.resolved)
                child->setValue(std::string(cleaned(reference.value)));
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!(*it)->isNull())
                pending.push_back({it->get(), scope});
        }
    }
}

} // namespace kzml
