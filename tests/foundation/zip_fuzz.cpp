// Fuzzes the ZIP reader: the input is written to a scratch file, opened, and every
// entry whose declared size is at most 256 KiB is read as text (larger ones would
// only make the run slow; their refusal and bounds are the same code).
#include "foundation/zip.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

int zip_fuzz_one_input(const uint8_t* data, size_t size) {
    // A memory file keeps the run off the disk; the reader opens it by its /proc path.
    static const int fd = memfd_create("zip_fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    auto archive = zip_open(path);
    if (!archive.ok()) return 0;
    for (const auto& [name, entry] : archive->entries) {
        if (entry.uncompressed_size > (256u << 10)) continue;
        auto text = zip_read_text(*archive, name);
        if (text.ok() && entry.compression_method == 8 && text->size() != entry.uncompressed_size)
            std::abort();
    }
    return 0;
}
