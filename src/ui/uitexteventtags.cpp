#include "ui/uitexteventtags.h"

namespace {

// Takes out each opening tag from `at` on with the first closing tag after
// it, searching again from the region's text.
std::string removeTagPairs(std::string text, size_t at)
{
    for (;;) {
        const size_t open = text.find(TextEventOpenTag, at);
        if (open == std::string::npos)
            break;
        const size_t close = text.find(TextEventCloseTag, open + TextEventOpenTag.size());
        if (close == std::string::npos)
            break;
        std::string_view inner = std::string_view(text).substr(open + TextEventOpenTag.size(),
                                                               close - open - TextEventOpenTag.size());
        if (!inner.empty() && inner.front() == TextEventFlag)
            inner.remove_prefix(1);
        text.replace(open, close + TextEventCloseTag.size() - open, std::string(inner));
        at = open;
    }
    return text;
}

} // namespace

std::string removeTextEventTags(std::string_view piece)
{
    if (piece.size() < TextEventOpenTag.size() || piece.find(TextEventOpenTag) == std::string::npos)
        return std::string(piece);
    // A region without "[" cannot begin a tag, so the search goes on after
    // it in the piece; the rare one with "[" is searched again where it now
    // stands.
    std::string result;
    result.reserve(piece.size());
    size_t at = 0;
    for (;;) {
        const size_t open = piece.find(TextEventOpenTag, at);
        const size_t close = open == std::string::npos ? open : piece.find(TextEventCloseTag, open + TextEventOpenTag.size());
        if (close == std::string::npos)
            break;
        std::string_view text = piece.substr(open + TextEventOpenTag.size(), close - open - TextEventOpenTag.size());
        if (!text.empty() && text.front() == TextEventFlag)
            text.remove_prefix(1);
        result.append(piece, at, open - at);
        at = close + TextEventCloseTag.size();
        if (text.find('[') != std::string_view::npos) {
            const size_t resume = result.size();
            result += text;
            result.append(piece, at);
            return removeTagPairs(std::move(result), resume);
        }
        result += text;
    }
    result.append(piece, at);
    return result;
}
