#include "graphics/PixelAllocator.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace terminal::PixelMemory {

namespace {

// The size of a huge page on the machines we build for; a mapping is aligned to it so that all
// of it can be backed by huge pages.
constexpr std::size_t hugePage = std::size_t(2) << 20;

std::size_t mappedLength(std::size_t bytes) { return (bytes + hugePage - 1) / hugePage * hugePage; }

}  // namespace

void *allocate(std::size_t bytes)
{
    if (bytes < ownPagesFrom) {
        if (void *memory = std::malloc(bytes == 0 ? 1 : bytes))
            return memory;
        throw std::bad_alloc();
    }
    const std::size_t length = mappedLength(bytes);
    // Mapped with a huge page's worth of slack, then cut to an aligned stretch.
    void *mapped = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::size_t tail = start + length + hugePage - (aligned + length))
        munmap(reinterpret_cast<void *>(aligned + length), tail);
    // Only advice: where huge pages are off, the pages are ordinary ones.
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

void deallocate(void *memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes < ownPagesFrom)
        std::free(memory);
    else
        munmap(memory, mappedLength(bytes));
}

}  // namespace terminal::PixelMemory
