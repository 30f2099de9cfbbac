/*
 * Backs secret storage with private anonymous mappings rounded up to whole pages, kept out of core
 * dumps and locked where possible. Freeing works out the same length from the byte count, then
 * wipes and unmaps it.
 */
#include "platform/secret_memory.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kestrum::platform {

namespace {

std::size_t WholePages(std::size_t bytes) {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

void* AllocateSecretPages(std::size_t bytes) {
    // Zero bytes rounds up like one byte, to a single page, just as FreeSecretPages does, so
    // munmap is given the length that was mapped.
    const std::size_t length = WholePages(bytes == 0 ? 1 : bytes);
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
    (void)madvise(pages, length, MADV_DONTDUMP);
    // Over the lock limit the pages still work; they only may be swapped.
    (void)mlock(pages, length);
    return pages;
}

void FreeSecretPages(void* pages, std::size_t bytes) {
    if (pages == nullptr) {
        return;
    }
    const std::size_t length = WholePages(bytes == 0 ? 1 : bytes);
    explicit_bzero(pages, length);
    (void)munmap(pages, length);
}

} // namespace kestrum::platform
