#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace kzml {

// A node's tag or value: either a view into text its node's arena keeps
// (every parsed text, so a parse copies none of them and makes no block for
// the long ones) or a copy of its own (every text set in code). Sixteen
// bytes, where a string takes thirty-two.
class NodeText
{
public:
    NodeText() = default;
    // Borrows `text`.
    explicit NodeText(std::string_view text) : m_data(text.data()), m_size(sizeOf(text)) {}
    NodeText(const NodeText&) = delete;
    NodeText& operator=(const NodeText&) = delete;
    ~NodeText()
    {
        if (m_owned)
            delete[] m_data;
    }

    std::string_view view() const { return {m_data, m_size}; }
    bool empty() const { return m_size == 0; }
    // A view into kept text: valid only while the node holds what keeps it.
    bool isBorrowed() const { return !m_owned && m_size > 0; }

    // Points at `text`, which outlives this.
    void borrow(std::string_view text)
    {
        release();
        m_data = text.data();
        m_size = sizeOf(text);
    }

    // Takes a copy; `text` may be this one's own.
    void assign(std::string_view text)
    {
        if (text.empty()) {
            release();
            return;
        }
        const uint32_t size = sizeOf(text);
        char* copy = new char[size];
        std::memcpy(copy, text.data(), size);
        release();
        m_data = copy;
        m_size = size;
        m_owned = true;
    }

    // Like `other`: its view borrowed again, its own copy copied.
    void assign(const NodeText& other)
    {
        if (other.m_owned)
            assign(other.view());
        else
            borrow(other.view());
    }

    // A borrowed view becomes an own copy.
    void own()
    {
        if (isBorrowed())
            assign(view());
    }

private:
    static uint32_t sizeOf(std::string_view text)
    {
        if (text.size() > UINT32_MAX)
            throw std::length_error("markup text longer than 4 GiB");
        return static_cast<uint32_t>(text.size());
    }

    void release()
    {
        if (m_owned)
            delete[] m_data;
        m_data = nullptr;
        m_size = 0;
        m_owned = false;
    }

    const char* m_data = nullptr;
    uint32_t m_size = 0;
    bool m_owned = false;
};

} // namespace kzml
