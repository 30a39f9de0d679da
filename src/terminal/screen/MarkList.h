#pragma once

#include "core/Limits.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace terminal {

// The zero-width code points joined to a cell's character (combining marks, joiners,
// variation selectors), at most limits::maxClusterExtra; more are dropped. A few are kept in
// place and a longer list moves to the heap, so the usual marks (an accent or two, a joiner
// with a selector) allocate nothing.
class MarkList {
public:
    static constexpr std::size_t inlineCapacity = 7;
    static constexpr std::size_t capacity = std::size_t(limits::maxClusterExtra);

    MarkList() = default;
    MarkList(const MarkList &other) : m_size(other.m_size)
    {
        if (other.m_heap) {
            m_heap = std::make_unique<char32_t[]>(capacity);
            std::copy(other.begin(), other.end(), m_heap.get());
        } else {
            m_inline = other.m_inline;
        }
    }
    MarkList(MarkList &&other) noexcept
        : m_inline(other.m_inline), m_size(std::exchange(other.m_size, std::uint8_t(0))),
          m_heap(std::move(other.m_heap))
    {
    }
    MarkList &operator=(MarkList other) noexcept
    {
        std::swap(m_inline, other.m_inline);
        std::swap(m_size, other.m_size);
        m_heap.swap(other.m_heap);
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const char32_t *data() const { return m_heap ? m_heap.get() : m_inline.data(); }
    const char32_t *begin() const { return data(); }
    const char32_t *end() const { return data() + m_size; }
    operator std::u32string_view() const { return {data(), m_size}; }

    void push_back(char32_t c)
    {
        if (m_size == capacity)
            return;
        if (m_size == inlineCapacity && !m_heap) {
            m_heap = std::make_unique<char32_t[]>(capacity);
            std::copy(m_inline.begin(), m_inline.end(), m_heap.get());
        }
        (m_heap ? m_heap.get() : m_inline.data())[m_size++] = c;
    }

    friend bool operator==(const MarkList &a, const MarkList &b)
    {
        return std::u32string_view(a) == std::u32string_view(b);
    }
    friend bool operator==(const MarkList &a, std::u32string_view b) { return std::u32string_view(a) == b; }

private:
    std::array<char32_t, inlineCapacity> m_inline {};
    std::uint8_t m_size = 0;
    std::unique_ptr<char32_t[]> m_heap;  // all the marks, once there are more than fit in place
};

}  // namespace terminal
