/*
 * Holds the build-time key text and hands it out.
 */
#include "core/cipher/built_in_passphrase.h"

#ifndef KESTRUM_BUILT_IN_PASSPHRASE_TEXT
#error "KESTRUM_BUILT_IN_PASSPHRASE_TEXT comes from core/cipher/CMakeLists.txt"
#endif

namespace kestrum::core {

namespace {

constexpr char kPassphrase[] = KESTRUM_BUILT_IN_PASSPHRASE_TEXT;
// The terminator makes sizeof one more than the text, so any text that is not exactly 42
// characters stops the build.
static_assert(sizeof(kPassphrase) == kBuiltInPassphraseLength + 1);

} // namespace

const char* BuiltInPassphrase() {
    return kPassphrase;
}

} // namespace kestrum::core
