#include "ui/uitexteventtags.h"

#include <algorithm>
#include <numeric>
#include <vector>

// One pass from the left. Removing a pair joins the region's text to what
// follows the closing tag; that text is searched again, so it is kept apart
// ("pending") while the rest of the piece is read where it stands. Every
// byte of the piece is copied into the pending text at most once and
// passed once, and each removal looks again only at the few bytes around
// the join, so the removal is linear in the piece.
//
// The result keeps the piece's bytes in order, so a position of the piece
// lands where the first byte kept at or after it goes. While positions wait
// for their place, the pending text keeps the piece position of each of
// its bytes.

namespace {

// Placing: whether positions are asked for; without, the removal does no
// work for them.
template <bool Placing>
class TagRemoval
{
public:
    TagRemoval(std::string_view piece, std::span<size_t> positions) : m_piece(piece), m_positions(positions)
    {
        m_result.reserve(piece.size());
    }

    std::string run()
    {
        while (pendingSize() == 0 ? removeFromPiece() : removeFromPending()) {
        }
        take(pendingSize() + m_piece.size() - m_rest, true);
        for (; placing(); ++m_placed)
            m_positions[m_placed] = m_result.size();
        return std::move(m_result);
    }

private:
    // While nothing waits, pairs are found in the piece itself and their
    // text goes straight to the result, until one holds "[" (and may begin
    // a tag) and waits. False when no pair is left.
    bool removeFromPiece()
    {
        for (size_t rest = m_rest;;) {
            const size_t open = m_piece.find(TextEventOpenTag, rest);
            const size_t inner = open + TextEventOpenTag.size();
            const size_t close = open == std::string_view::npos ? open : m_piece.find(TextEventCloseTag, inner);
            if (close == std::string_view::npos) {
                m_rest = rest;
                return false;
            }
            keepFromPiece(rest, open - rest);
            std::string_view text = m_piece.substr(inner, close - inner);
            if (text.find('[') != std::string_view::npos) {
                m_rest = inner;
                joinRegion(close - inner);
                return true;
            }
            stripTextEventFlag(text);
            keepFromPiece(static_cast<size_t>(text.data() - m_piece.data()), text.size());
            rest = close + TextEventCloseTag.size();
        }
    }

    // One pair from the left of the pending text on; false when none is
    // left.
    bool removeFromPending()
    {
        const size_t open = find(TextEventOpenTag, 0);
        if (open == std::string_view::npos)
            return false;
        // The region's text before the last removal's join holds no closing
        // tag (it came before the first one), so the search starts where a
        // tag across the join could.
        const size_t inner = open + TextEventOpenTag.size();
        const size_t pending = pendingSize();
        const size_t close =
            find(TextEventCloseTag, std::max(inner, pending - std::min(pending, TextEventCloseTag.size() - 1)));
        if (close == std::string_view::npos)
            return false;
        take(open, true);
        take(TextEventOpenTag.size(), false);
        joinRegion(close - inner);
        return true;
    }

    // The text still to search is the pending text from m_from on, then
    // the piece from m_rest on; positions below count from its start.
    size_t pendingSize() const { return m_pending.size() - m_from; }

    char at(size_t pos) const
    {
        const size_t pending = pendingSize();
        return pos < pending ? m_pending[m_from + pos] : m_piece[m_rest + pos - pending];
    }

    bool tagAt(size_t pos, std::string_view tag) const
    {
        if (pos + tag.size() > pendingSize() + m_piece.size() - m_rest)
            return false;
        for (size_t i = 0; i < tag.size(); ++i) {
            if (at(pos + i) != tag[i])
                return false;
        }
        return true;
    }

    // The first tag at or after `from`: within the pending text, across its
    // end, then in the piece.
    size_t find(std::string_view tag, size_t from) const
    {
        const size_t pending = pendingSize();
        if (from < pending) {
            const size_t inside = std::string_view(m_pending).substr(m_from).find(tag, from);
            if (inside != std::string_view::npos)
                return inside;
        }
        for (size_t pos = std::max(from, pending - std::min(pending, tag.size() - 1)); pos < pending; ++pos) {
            if (m_pending[m_from + pos] == tag.front() && tagAt(pos, tag))
                return pos;
        }
        const size_t inPiece = m_piece.find(tag, m_rest + std::max(from, pending) - pending);
        return inPiece == std::string_view::npos ? std::string_view::npos : inPiece - m_rest + pending;
    }

    // The first `count` bytes of the text still to search, to the result
    // or dropped.
    void take(size_t count, bool keep)
    {
        const size_t fromPending = std::min(count, pendingSize());
        if (fromPending > 0) {
            if (keep) {
                if (placing())
                    placePendingRun(fromPending);
                m_result.append(m_pending.data() + m_from, fromPending);
            }
            m_from += fromPending;
            if (m_from == m_pending.size()) {
                m_pending.clear();
                m_pendingOrigins.clear();
                m_from = 0;
            }
        }
        const size_t fromPiece = count - fromPending;
        if (keep)
            keepFromPiece(m_rest, fromPiece);
        m_rest += fromPiece;
    }

    // Bytes of the piece from `from` on go to the result.
    void keepFromPiece(size_t from, size_t count)
    {
        if (count > 0 && placing())
            placeRun(from, from + count);
        m_result.append(m_piece.data() + from, count);
    }

    // Whether positions still wait for the byte that places them.
    bool placing() const { return Placing && m_placed < m_positions.size(); }

    // The piece bytes [from, to) are about to follow the result: positions
    // up to the last of them land at the first at or after them.
    void placeRun(size_t from, size_t to)
    {
        for (; placing() && m_positions[m_placed] < to; ++m_placed)
            m_positions[m_placed] = m_result.size() + std::max(m_positions[m_placed], from) - from;
    }

    // The same for the first `count` bytes of the pending text.
    void placePendingRun(size_t count)
    {
        const auto first = m_pendingOrigins.begin() + static_cast<std::ptrdiff_t>(m_from);
        const auto last = first + static_cast<std::ptrdiff_t>(count);
        for (; placing() && m_positions[m_placed] <= last[-1]; ++m_placed) {
            const auto kept = std::lower_bound(first, last, m_positions[m_placed]) - first;
            m_positions[m_placed] = m_result.size() + static_cast<size_t>(kept);
        }
    }

    // The text up to the closing tag at `close`, without its flag, becomes
    // the pending text, the tag goes, and the piece goes on after it.
    void joinRegion(size_t close)
    {
        const size_t pending = pendingSize();
        if (close < pending) {
            m_pending.resize(m_from + close);
            if (placing())
                m_pendingOrigins.resize(m_from + close);
            m_rest += TextEventCloseTag.size() - (pending - close);
        } else {
            m_pending.append(m_piece, m_rest, close - pending);
            if (placing()) {
                const size_t origins = m_pendingOrigins.size();
                m_pendingOrigins.resize(origins + close - pending);
                std::iota(m_pendingOrigins.begin() + static_cast<std::ptrdiff_t>(origins), m_pendingOrigins.end(),
                          m_rest);
            }
            m_rest += close - pending + TextEventCloseTag.size();
        }
        if (m_from < m_pending.size() && m_pending[m_from] == TextEventFlag)
            ++m_from;
    }

    std::string_view m_piece;
    size_t m_rest{0};
    std::string m_pending;
    size_t m_from{0};
    std::string m_result;
    std::span<size_t> m_positions;
    size_t m_placed{0};
    // The piece position of each byte of the pending text, while placing.
    std::vector<size_t> m_pendingOrigins;
};

} // namespace

std::string removeTextEventTags(std::string_view piece, std::span<size_t> positions)
{
    if (piece.size() < TextEventOpenTag.size() || piece.find(TextEventOpenTag) == std::string_view::npos)
        return std::string(piece);
    if (positions.empty())
        return TagRemoval<false>(piece, positions).run();
    return TagRemoval<true>(piece, positions).run();
}
