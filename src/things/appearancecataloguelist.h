#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// One entry of an asset folder's catalogue list: an object with a "type"
// and the keys that type names. Every read throws the JSON reader's error
// for a missing key or a value of another kind.
class CatalogueEntry
{
public:
    explicit CatalogueEntry(const nlohmann::json& json) : m_json(json) {}

    std::string getType() const { return getString("type"); }
    std::string getString(const char* key) const;
    // A number (a boolean reads 0 or 1, a fraction is truncated); one
    // outside the signed 32-bit range is refused.
    int32_t getInt(const char* key) const;

private:
    const nlohmann::json& m_json;
};

// Reads "catalog-content.json" under the path prefix and hands its entries,
// in order, to `visit`. The list is normally an array; an object's values
// or a single value are walked the same way; an element that is not an
// object fails its first read.
void forEachCatalogueEntry(const std::string& prefix, const std::function<void(const CatalogueEntry&)>& visit);
