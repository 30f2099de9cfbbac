// Writing an unlocked plain file: un-whitened into a hidden temporary name in the target's own
// folder and renamed into place, so that an existing file is replaced whole or not at all and a
// failed or cancelled unlock leaves no partial file.
#pragma once

#include <cstdint>
#include <string>

#include "core/cipher/cipher_context.h"
#include "core/format/lock_header.h"
#include "platform/file.h"

namespace kestrum::core {

enum class ExistingPlain {
    Keep,    // an item at the target makes the write fail
    Replace, // a file at the target is replaced (a folder or a read-only file still refuses)
};

// UnWhiten's codes; a temporary name that cannot be made, or a rename that fails, gives -3 (the
// output cannot be created) and leaves the target as it was.
int UnWhitenIntoPlace(CipherContext& cipher, const std::u16string& target, const HeaderTimes& times,
                      std::uint32_t attributes, platform::File input, ExistingPlain existing);

} // namespace kestrum::core
