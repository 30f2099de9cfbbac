// The whitening pass that every plain file goes through before it is locked (PreWhiten) and after
// it is unlocked (UnWhiten): 32-byte chunks, each word XORed with the plain word before it.
#pragma once

#include <cstdint>
#include <string>

#include "core/cipher/cipher_context.h"
#include "core/format/cancel_flags.h"
#include "core/format/lock_header.h"
#include "platform/file.h"

namespace kestrum::core {

enum [[nodiscard]] PreWhitenResult : int{
    kPreWhitenDone = 0,         kPreWhitenOutputNotCreated = -3,
    kPreWhitenCancelled = -15, // EncryptCancelFlag stays set; the partial output stays
    kPreWhitenReadFailed = -36, kPreWhitenWriteShort = -37,
    kPreWhitenTooLarge = -71, // the source is 4 GiB or larger
};

// Whitens the open source into the output (created 0600, as it holds the plain data); closes the
// source.
[[nodiscard]] int PreWhiten(CipherContext& context, const std::u16string& outputPath, platform::File source);

enum [[nodiscard]] UnWhitenResult : int{
    kUnWhitenDone = 0,         kUnWhitenOutputNotCreated = -3,
    kUnWhitenCancelled = -16, // DecryptCancelFlag stays set; the partial output stays
    kUnWhitenReadFailed = -36, kUnWhitenWriteShort = -37,
};

// Restores the plain data of the open whitened input into the output (created 0600), then gives it
// the times (a failure there is ignored) and attributes; closes the input.
[[nodiscard]] int UnWhiten(CipherContext& context, const std::u16string& outputPath, const HeaderTimes& times,
                           std::uint32_t attributes, platform::File input);

} // namespace kestrum::core
