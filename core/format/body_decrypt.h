// The CBC decryption and un-whitening of one buffer of a locked body, shared among BodyThreads:
// the same bytes as one pass from front to back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cipher/aes.h"
#include "core/format/body_threads.h"

namespace kestrum::core::detail {

// Decrypts `blocks` blocks in place, chained from chain, which is left holding the last ciphertext
// block; then un-whitens the first `unWhitenBytes` of them (0: none). kBlockDone, or the refusal of
// DecryptCbcBlocks.
[[nodiscard]] int DecryptShared(BodyThreads& threads, std::uint8_t* data, std::size_t blocks, std::uint8_t* chain,
                                const AesDecryptSchedule& schedule, std::size_t unWhitenBytes);
// Un-whitens `bytes` from a chunk boundary in place.
void UnWhitenShared(BodyThreads& threads, std::uint8_t* data, std::size_t bytes);

} // namespace kestrum::core::detail
