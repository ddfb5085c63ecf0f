#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace kzml {

// A node's tag or value: a view into text its node's arena keeps (every
// parsed text, so a parse copies none of them and makes no block for the
// long ones), or a copy of its own (every text set in code), kept inside
// when it is short (up to twelve bytes, most keys and many values), as a
// string keeps its short texts. Sixteen bytes, where a string takes
// thirty-two.
class NodeText
{
public:
    NodeText() { setFar(nullptr, 0, Borrowed); }
    // Borrows `text`.
    explicit NodeText(std::string_view text) { setFar(text.data(), sizeOf(text), Borrowed); }
    NodeText(const NodeText&) = delete;
    NodeText& operator=(const NodeText&) = delete;
    ~NodeText() { release(); }

    std::string_view view() const { return {kind() == Inside ? m_bytes : farData(), size()}; }
    bool empty() const { return size() == 0; }
    // A view into kept text: valid only while the node holds what keeps it.
    bool isBorrowed() const { return kind() == Borrowed && size() > 0; }

    // Points at `text`, which outlives this.
    void borrow(std::string_view text)
    {
        const uint32_t size = sizeOf(text);
        release();
        setFar(text.data(), size, Borrowed);
    }

    // Takes a copy; `text` may be this one's own.
    void assign(std::string_view text)
    {
        const uint32_t size = sizeOf(text);
        if (size <= InsideBytes) {
            // An empty view may have no data at all, which memcpy may not take.
            char inside[InsideBytes];
            std::copy_n(text.data(), size, inside);
            release();
            std::copy_n(inside, size, m_bytes);
            m_sizeAndKind = size | Inside;
            return;
        }
        char* copy = new char[size];
        std::memcpy(copy, text.data(), size);
        release();
        setFar(copy, size, Owned);
    }

    // Like `other`: its view borrowed again, its own copy copied.
    void assign(const NodeText& other)
    {
        if (other.kind() == Borrowed)
            borrow(other.view());
        else
            assign(other.view());
    }

    // A borrowed view becomes an own copy.
    void own()
    {
        if (isBorrowed())
            assign(view());
    }

private:
    // The two top bits of m_sizeAndKind.
    static constexpr uint32_t Borrowed = 0;
    static constexpr uint32_t Owned = 1u << 30;
    static constexpr uint32_t Inside = 2u << 30;
    static constexpr uint32_t KindBits = 3u << 30;
    static constexpr uint32_t InsideBytes = 12;

    static uint32_t sizeOf(std::string_view text)
    {
        if (text.size() >= Owned)
            throw std::length_error("markup text longer than 1 GiB");
        return static_cast<uint32_t>(text.size());
    }

    uint32_t kind() const { return m_sizeAndKind & KindBits; }
    uint32_t size() const { return m_sizeAndKind & ~KindBits; }
    // A text outside has its address in the first eight bytes.
    const char* farData() const
    {
        const char* data;
        std::memcpy(&data, m_bytes, sizeof data);
        return data;
    }
    void setFar(const char* data, uint32_t size, uint32_t kind)
    {
        std::memcpy(m_bytes, &data, sizeof data);
        m_sizeAndKind = size | kind;
    }

    void release()
    {
        if (kind() == Owned)
            delete[] farData();
        setFar(nullptr, 0, Borrowed);
    }

    alignas(8) char m_bytes[InsideBytes];
    uint32_t m_sizeAndKind;
};

static_assert(sizeof(NodeText) == 16);

} // namespace kzml
