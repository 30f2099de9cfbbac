// Buffers of megabytes for the bodies of locked files: they start on a huge page and ask for huge
// pages, because fresh memory faults in a page at a time, which costs more than the work such a
// buffer is for. Wiped when freed, since they hold plain data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrum::platform {

struct LargeBufferFree {
    std::size_t bytes = 0;
    void operator()(std::uint8_t* data) const;
};
using LargeBuffer = std::unique_ptr<std::uint8_t[], LargeBufferFree>;

// Uninitialised; empty when the memory is not there.
[[nodiscard]] LargeBuffer MakeLargeBuffer(std::size_t bytes);

} // namespace kestrum::platform
