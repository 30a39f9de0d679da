// The tunnel helper's frame reader on its input stream, as the terminal delivers it.
#include "FrameReader.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A memory file, so the reader reads a real descriptor that ends where the input ends.
    const int fd = memfd_create("frames", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            std::abort();
        written += std::size_t(n);
    }
    lseek(fd, 0, SEEK_SET);
    FrameReader reader(fd);
    Frame frame;
    for (int frames = 0; reader.next(frame) == FrameReader::Result::Frame; ++frames) {
        if (frames > int(size))
            std::abort();  // every frame takes at least one byte
        (void)frame.encodeLine();
        frame = Frame();
    }
    close(fd);
    return 0;
}
