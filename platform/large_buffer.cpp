#include "platform/large_buffer.h"

#include <cstdlib>

#include <string.h>
#include <sys/mman.h>

namespace kestrum::platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// A smaller buffer starts on a page of its own, like every buffer the kernel copies a file into.
constexpr std::size_t kSmallAlignment = 4096;

} // namespace

void LargeBufferFree::operator()(std::uint8_t* data) const {
    ::explicit_bzero(data, bytes);
    std::free(data);
}

LargeBuffer MakeLargeBuffer(std::size_t bytes) {
    const std::size_t alignment = bytes >= kHugePage ? kHugePage : kSmallAlignment;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    auto* data = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, rounded));
    if (data == nullptr) {
        return LargeBuffer(nullptr, LargeBufferFree{0});
    }
    if (alignment == kHugePage) {
        // Without huge pages the buffer is only slower to fill the first time.
        (void)::madvise(data, rounded, MADV_HUGEPAGE);
    }
    return LargeBuffer(data, LargeBufferFree{rounded});
}

} // namespace kestrum::platform
