/*
 * Walks the entries of catalog-content.json and reads their typed values, turning a missing key, a
 * wrong kind or an out-of-range number into an exception.
 */
#include "things/appearancecataloguelist.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "resources/resourcemanager.h"
#include "stdext/exception.h"

namespace {

// An object goes through at because the const index requires the key to exist.
const nlohmann::json& member(const nlohmann::json& entry, const char* key)
{
    // The const index of a value that is no object throws the reader's type
    // error; an object's missing key its key-not-found error.
    return entry.is_object() ? entry.at(key) : entry[key];
}

bool fitsInt32(double value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

} // namespace

std::string CatalogueEntry::getString(const char* key) const
{
    return member(m_json, key).get<std::string>();
}

int32_t CatalogueEntry::getInt(const char* key) const
{
    const nlohmann::json& value = member(m_json, key);
    // Kinds other than numbers stay in range here and are left to get: a boolean converts, a
    // string throws.
    bool inRange = true;
    // Tested first because is_number_integer also holds for unsigned values, and one above the
    // int64 range would wrap.
    if (value.is_number_unsigned())
        inRange = value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()};
    else if (value.is_number_integer())
        inRange = fitsInt32(static_cast<double>(value.get<int64_t>()));
    else if (value.is_number_float())
        inRange = fitsInt32(std::trunc(value.get<double>()));
    if (!inRange)
        throw stdext::exception("'{}' is {}, outside the 32-bit range", key, value.dump());
    return value.get<int32_t>();
}

void forEachCatalogueEntry(const std::string& prefix, const std::function<void(const CatalogueEntry&)>& visit)
{
    const std::string file = g_resources.resolvePath(ResourceManager::guessFilePath(prefix + "catalog-content", "json"));
    const nlohmann::json list = nlohmann::json::parse(g_resources.readFileContents(file), nullptr, true, false);
    // The entry only refers to the element, so visit must not keep it past the call.
    for (const nlohmann::json& element : list)
        visit(CatalogueEntry(element));
}
