// InstallTarget's work: a .tgt file copied into the Target folder and recorded in the skin list. The
// skin is listed only once its copy is in place, and a failure leaves the list as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/cipher/cipher_context.h"
#include "core/skin/target_skin.h"

namespace kestrum::core {

// Each failure is the number of the message that reports it.
enum [[nodiscard]] InstallTargetResult : int{
    kTargetInstalled = 188,
    kTargetSourceMissing = 0,   // silent run on a missing file: nothing is said
    kTargetNotRegistered = 228, // the list cannot be read or replaced, or the copy failed
    kTargetListFull = 229,      // five skins are installed
    kTargetNameTaken = 230,     // the built-in skin's name, or a skin listed under that path
    kTargetNameTooLong = 294,   // the Target folder or the copy's path is too long
    kTargetNotASkin = 531,      // the file is no skin the drop target could show
    kTargetIsLink = 468,        // a link at the file's name, which no engine follows
    kTargetBeyondScreen = 533,  // the skin is larger than the screen it would be shown on
};

// `builtInName` is the built-in skin's entry in the user's language; no installed skin may be called so.
// Only a file that loads as a skin, and fits the screen when one is given, is copied, and no name that
// would not stay one line of the list.
[[nodiscard]] int InstallTargetFile(CipherContext& context, const std::u16string& source, bool silent,
                                    std::u16string_view builtInName, std::optional<ScreenSize> screen);

} // namespace kestrum::core
