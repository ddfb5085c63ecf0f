/*
 * Works on paths as text, splitting them at "/" and never asking the file system whether a piece
 * exists or is a link. Joining a manifest path takes two barriers: its pieces are checked one by
 * one, then the joined result is compared with the cleaned folder. Only the absolute form needs
 * the system, for the working folder.
 */
#include "launcher/updater/paths.h"

#include <vector>

#include <unistd.h>

#include "launcher/updater/texts.h"

namespace vask {

namespace {

// Calls `take` with every piece between the "/" of the path, empty ones too.
template<typename Take>
void forEachPiece(std::string_view path, Take&& take)
{
    size_t at = 0;
    // The `<=` yields the empty piece after a trailing slash: "a/" gives "a" and "", and an empty
    // path gives one empty piece.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        take(path.substr(at, end - at));
        at = end + 1;
    }
}

} // namespace

std::string cleanPath(std::string_view path)
{
    if (path.empty())
        return ".";
    const bool rooted = path.front() == '/';
    std::vector<std::string_view> pieces;
    forEachPiece(path, [&](std::string_view piece) {
        if (piece.empty() || piece == ".")
            return;
        if (piece == "..") {
            // With no plain piece left to cancel, a relative path keeps the ".." and a rooted one
            // drops it: "a/../../b" becomes "../b", "/../b" becomes "/b".
            if (!pieces.empty() && pieces.back() != "..")
                pieces.pop_back();
            else if (!rooted)
                pieces.push_back(piece);
            return;
        }
        pieces.push_back(piece);
    });
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += '/';
        out += pieces[i];
    }
    return out.empty() ? "." : out;
}

std::string absolutePath(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        return cleanPath(path);
    char buffer[4096];
    if (!::getcwd(buffer, sizeof(buffer)))
        return {};
    return cleanPath(std::string(buffer) + "/" + std::string(path));
}

namespace {

bool safePieces(std::string_view p)
{
    if (p.empty() || p.front() == '/')
        return false;
    for (const char c : p) {
        if (c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == '\0')
            return false;
    }
    bool safe = true;
    forEachPiece(p, [&](std::string_view piece) {
        if (piece.empty() || piece == "." || piece == ".." || piece.back() == '.' || piece.back() == ' ')
            safe = false;
    });
    return safe;
}

// Whether `path` is `dir` or lies under it; both are clean.
bool inside(const std::string& dir, const std::string& path)
{
    if (dir == ".")
        return path != ".." && path.rfind("../", 0) != 0 && path.front() != '/';
    if (path.size() < dir.size() || path.compare(0, dir.size(), dir) != 0)
        return false;
    // The prefix must end at a piece boundary, or "/game" would also hold "/game2/x".
    return path.size() == dir.size() || dir.back() == '/' || path[dir.size()] == '/';
}

} // namespace

Error SafeJoin(const std::string& dir, const std::string& p, std::string& full)
{
    full.clear();
    if (safePieces(p)) {
        // A run maps every path into one folder: its clean form is kept.
        thread_local std::string lastDir, root;
        // cleanPath never returns an empty text, so an empty root means that this thread has not
        // filled it yet.
        if (dir != lastDir || root.empty()) {
            root = cleanPath(dir);
            lastDir = dir;
        }
        // Safe pieces after a clean folder make a clean path already.
        std::string joined = root == "/" || root == "." ? cleanPath(root + "/" + p) : root + "/" + p;
        // The folder itself counts as inside, so it is ruled out separately: a file must lie below
        // it.
        if (inside(root, joined) && joined != root) {
            full = std::move(joined);
            return {};
        }
    }
    return Error::make("caminho inválido no manifesto: " + quoted(p));
}

bool samePath(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    const std::string left = absolutePath(a);
    const std::string right = absolutePath(b);
    return !left.empty() && !right.empty() && left == right;
}

} // namespace vask
