#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace terminal {

// The memory of a picture's pixels. A large picture gets pages of its own that the system may
// back with huge pages: its first write then costs a few hundred page faults instead of one per
// 4 KiB, which on some machines (virtual ones above all) took longer than decoding the picture.
// Pixels are left uninitialised where no value is given: a decoder writes every one of them,
// and filling them first would touch every page twice.
namespace PixelMemory {

// Allocations from this size on get pages of their own.
inline constexpr std::size_t ownPagesFrom = std::size_t(4) << 20;

void *allocate(std::size_t bytes);
void deallocate(void *memory, std::size_t bytes) noexcept;

}  // namespace PixelMemory

template<typename T>
struct PixelAllocator {
    using value_type = T;

    PixelAllocator() = default;
    template<typename U>
    PixelAllocator(const PixelAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(PixelMemory::allocate(count * sizeof(T)));
    }
    void deallocate(T *memory, std::size_t count) noexcept { PixelMemory::deallocate(memory, count * sizeof(T)); }

    template<typename U>
    void construct(U *at) noexcept
    {
        ::new (static_cast<void *>(at)) U;
    }
    template<typename U, typename... Arguments>
    void construct(U *at, Arguments &&...arguments)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Arguments>(arguments)...);
    }

    friend bool operator==(const PixelAllocator &, const PixelAllocator &) = default;
};

}  // namespace terminal
