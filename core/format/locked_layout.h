// The size rules of a locked file's body, shared by the reader and its tests.
#pragma once

#include <cstdint>

namespace kestrum::core::detail {

// True when a locked file of this length has a body of whole blocks after the header and R1, room
// for D1, R2 and the trailer, and a recorded plain size that ends in its last block (or is 0 with
// no body); gives the number of body blocks. The reader touches nothing of a file that fails this.
[[nodiscard]] bool BodyFitsLayout(std::int64_t lockedLength, std::uint64_t plainSize, std::uint64_t& blocks);

// The length of the locked file of a plain item of this size.
[[nodiscard]] std::uint64_t LockedFileLength(std::uint64_t plainSize);

} // namespace kestrum::core::detail
