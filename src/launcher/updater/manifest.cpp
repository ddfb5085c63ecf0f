/*
 * Reads the manifest from JSON, and writes and reads the cache. decodeManifest walks the parsed
 * document with members, which hands lower-cased keys to callbacks that fill in the fields. The
 * cache has two readers: OwnCacheReader takes the exact form encodeCache writes, without building
 * a JSON tree, and decodeCache falls back to a general parse when that fails. A change to
 * encodeCache's layout must be matched in OwnCacheReader::next, or loads fall back to the general
 * parse.
 */
#include "launcher/updater/manifest.h"

#include <charconv>
#include <sstream>

#include <nlohmann/json.hpp>

#include "launcher/updater/texts.h"

namespace vask {

namespace {

using Json = nlohmann::ordered_json;

// For a string in "s" the text reads: json: cannot unmarshal string into field "s" of type int64.
std::string mismatch(const Json& value, const std::string& field, const char* type)
{
    return std::string("json: cannot unmarshal ") + value.type_name() + " into field \"" + field + "\" of type " + type;
}

// Calls `take` for every member of the object whose key is one of `keys`
// (lower case), by letter case alone; the object's later members win.
template<typename Take>
Error members(const Json& object, const char* what, Take&& take)
{
    if (object.is_null())
        return {};
    if (!object.is_object())
        return Error::make(std::string("json: cannot unmarshal ") + object.type_name() + " into " + what);
    // This relies on ordered_json keeping the document's order; a sorted object would put "P"
    // before "p" whichever was written later.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (Error error = take(lowerAscii(it.key()), it.value()))
            return error;
    }
    return {};
}

Error readText(const Json& value, const std::string& field, std::string& out)
{
    // null counts as absent and leaves the field as it was.
    if (value.is_null())
        return {};
    if (!value.is_string())
        return Error::make(mismatch(value, field, "string"));
    out = value.get<std::string>();
    return {};
}

Error readInteger(const Json& value, const std::string& field, int64_t& out)
{
    if (value.is_null())
        return {};
    // 9223372036854775808 is one above INT64_MAX and would turn negative in the conversion, so it
    // is refused first.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return Error::make("json: cannot unmarshal number " + value.dump() + " into field \"" + field + "\" of type int64");
    // A number with a fraction or exponent is stored as floating point, so even 1.0 fails here.
    if (!value.is_number_integer())
        return Error::make(mismatch(value, field, "int64"));
    out = value.get<int64_t>();
    return {};
}

Error readEntry(const Json& value, Entry& entry)
{
    return members(value, "Entry", [&](const std::string& key, const Json& member) -> Error {
        if (key == "p")
            return readText(member, "p", entry.P);
        if (key == "m")
            return readText(member, "m", entry.M);
        if (key == "s")
            return readInteger(member, "s", entry.S);
        if (key == "z")
            return readInteger(member, "z", entry.Z);
        if (key == "k") {
            // Read at 64 bits and checked before narrowing, so 3000000000 is an error and not a
            // wrapped value. Starting from entry.K keeps the field when the member is null.
            int64_t keep = entry.K;
            if (Error error = readInteger(member, "k", keep))
                return error;
            if (keep < INT32_MIN || keep > INT32_MAX)
                return Error::make("json: cannot unmarshal number " + member.dump() + " into field \"k\" of type int");
            entry.K = static_cast<int>(keep);
        }
        return {};
    });
}

template<typename Item, typename Read>
Error readList(const Json& value, const std::string& field, std::vector<Item>& out, Read&& read)
{
    if (value.is_null()) {
        out.clear();
        return {};
    }
    if (!value.is_array())
        return Error::make(mismatch(value, field, "list"));
    // A repeated list replaces the earlier one and is not added to it.
    out.clear();
    for (const Json& item : value) {
        out.emplace_back();
        if (Error error = read(item, out.back()))
            return error;
    }
    return {};
}

} // namespace

Error decodeManifest(std::string_view text, Manifest& manifest)
{
    // Old contents are dropped at once, and after a failure the manifest may be partly filled.
    manifest = {};
    Json document;
    try {
        // One value is read; what follows it is left unread.
        std::istringstream stream{std::string(text)};
        stream >> document;
    } catch (const std::exception& error) {
        return Error::make(error.what());
    }
    return members(document, "Manifest", [&](const std::string& key, const Json& member) -> Error {
        if (key == "format")
            return readInteger(member, "format", manifest.Format);
        if (key == "version")
            return readText(member, "version", manifest.Version);
        if (key == "exe")
            return readText(member, "exe", manifest.Exe);
        if (key == "news")
            return readText(member, "news", manifest.News);
        if (key == "launcher") {
            if (member.is_null()) {
                manifest.Launcher.reset();
                return {};
            }
            // A second member such as "Launcher" builds on the first one's values, and an entry
            // that fails to read leaves the stored one untouched.
            Entry entry = manifest.Launcher.value_or(Entry{});
            if (Error error = readEntry(member, entry))
                return error;
            manifest.Launcher = entry;
            return {};
        }
        if (key == "files")
            return readList(member, "files", manifest.Files, readEntry);
        if (key == "delete") {
            return readList(member, "delete", manifest.Delete,
                            [](const Json& item, std::string& path) { return readText(item, "delete", path); });
        }
        return {};
    });
}

namespace {

void appendJsonText(std::string& out, std::string_view text)
{
    out += '"';
    // Start of the run not yet copied. Bytes from 0x80 up count as plain, so UTF-8 passes
    // unchanged.
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte != '"' && byte != '\\' && byte >= 0x20)
            continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

} // namespace

// Writes no spaces and a fixed member order, for example {"a":{"m":"x","s":1,"t":2}}. The paths
// come in the order Cache iterates, which must be ascending for OwnCacheReader to accept the
// result.
std::string encodeCache(const Cache& cache)
{
    std::string out = "{";
    out.reserve(cache.size() * 96 + 2);
    bool first = true;
    for (const auto& [path, item] : cache) {
        if (!first)
            out += ',';
        first = false;
        appendJsonText(out, path);
        out += ":{\"m\":";
        appendJsonText(out, item.M);
        out += ",\"s\":";
        out += std::to_string(item.S);
        out += ",\"t\":";
        out += std::to_string(item.T);
        out += '}';
    }
    out += '}';
    return out;
}

// Keeps a view, so the text must outlive the reader and the path and digest it hands out.
OwnCacheReader::OwnCacheReader(std::string_view text) : m_text(text)
{
    m_failed = !take("{");
    if (!m_failed && take("}"))
        m_done = true;
}

// Moves forward only on a match, so a caller can test for one token and then another.
bool OwnCacheReader::take(std::string_view expected)
{
    if (m_text.substr(m_at, expected.size()) != expected)
        return false;
    m_at += expected.size();
    return true;
}

bool OwnCacheReader::plainText(std::string_view& out)
{
    if (!take("\""))
        return false;
    const size_t end = m_text.find('"', m_at);
    if (end == std::string_view::npos)
        return false;
    out = m_text.substr(m_at, end - m_at);
    // An escaped quote ends the search too early, but the backslash before it is then inside the
    // slice and refused. Texts with escapes are left to the general parse.
    for (const char c : out) {
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    m_at = end + 1;
    return true;
}

bool OwnCacheReader::number(int64_t& out)
{
    const char* end = m_text.data() + m_text.size();
    const char* first = m_text.data() + m_at;
    const auto [next, error] = std::from_chars(first, end, out);
    if (error != std::errc() || next == first)
        return false;
    // The shortest form only: no leading zero, no "-0".
    const char* digits = *first == '-' ? first + 1 : first;
    // "0" passes with one digit; "007" fails with three, and "-0" fails because of its sign.
    if (*digits == '0' && (next - digits > 1 || digits != first))
        return false;
    m_at = static_cast<size_t>(next - m_text.data());
    return true;
}

bool OwnCacheReader::next()
{
    if (m_failed || m_done)
        return false;
    const std::string_view previous = path;
    // Position 1 is just after the opening brace, where no previous path exists to compare.
    const bool first = m_at == 1;
    // Strictly ascending paths rule out duplicates and let decodeOwnCache insert each entry at the
    // end.
    if (!plainText(path) || !take(":{\"m\":") || !plainText(digest) || !take(",\"s\":") || !number(size) || !take(",\"t\":")
        || !number(time) || !take("}") || (!first && !(previous < path))) {
        m_failed = true;
        return false;
    }
    if (take("}"))
        m_done = true;
    else if (!take(","))
        m_failed = true;
    if (m_done && m_at != m_text.size())
        m_failed = true;
    return !m_failed;
}

namespace {

// The whole text as encodeCache writes it, or false.
bool decodeOwnCache(std::string_view text, Cache& cache)
{
    OwnCacheReader reader(text);
    // next gives false at the end as well as on failure, so complete must decide.
    while (reader.next())
        cache.emplace_hint(cache.end(), std::string(reader.path), cacheItem{reader.size, reader.time, std::string(reader.digest)});
    return reader.complete();
}

} // namespace

Cache decodeCache(std::string_view text)
{
    Cache cache;
    if (decodeOwnCache(text, cache))
        return cache;
    // The strict reader may have stored entries before it gave up.
    cache.clear();
    // With exceptions off, broken text yields a discarded value, which is not an object and so
    // gives an empty cache.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object())
        return {};
    for (const auto& [path, value] : document.items()) {
        if (!value.is_object())
            return {};
        cacheItem item;
        for (const auto& [key, member] : value.items()) {
            // Unknown names and null are skipped, but one wrong type, such as "t":1.5, empties the
            // whole cache.
            const std::string name = lowerAscii(key);
            if (name == "s" && member.is_number_integer())
                item.S = member.get<int64_t>();
            else if (name == "t" && member.is_number_integer())
                item.T = member.get<int64_t>();
            else if (name == "m" && member.is_string())
                item.M = member.get<std::string>();
            else if ((name == "s" || name == "t" || name == "m") && !member.is_null())
                return {};
        }
        cache.emplace(path, std::move(item));
    }
    return cache;
}

} // namespace vask
