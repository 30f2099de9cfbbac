// The key text of the program's own local data (list files, old key store, password and group
// blobs). Set at build time by KESTRUM_BUILT_IN_PASSPHRASE; every program must share it.
#pragma once

namespace kestrum::core {

inline constexpr int kBuiltInPassphraseLength = 42;

// Zero-terminated, 42 symbols of 0-9A-Za-z.
[[nodiscard]] const char* BuiltInPassphrase();

} // namespace kestrum::core
