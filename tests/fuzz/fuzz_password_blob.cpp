// Fuzz entry point: any bytes as a password blob (and as a selected-group blob), decrypted under the
// built-in key and read back; short inputs are zero-padded to the blob's size.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/key_text.h"
#include "core/format/password_blob.h"
#include "core/format/selected_group_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    CipherContext context;
    std::uint8_t key[32] = {};
    KeyFromText(key, BuiltInPassphrase());
    MakeDecryptKeySchedule(key, context.decryptSchedule);

    PasswordBlob blob{};
    std::copy_n(data, std::min(size, blob.size()), blob.begin());
    std::array<std::uint8_t, kSpreadBufferBytes + 1> spread;
    if (DecryptPasswordBlob(context, blob, spread) == kPasswordBlobDone) {
        std::array<char, kSpreadPasswordField + 1> password;
        // Any outcome is right for fuzzed input; only a crash is a finding.
        (void)UnspreadPassword(spread, password);
    }
    // The raw input too, as a reader might be handed a buffer of any length.
    std::array<char, kSpreadPasswordField + 1> raw;
    (void)UnspreadPassword(std::span<const std::uint8_t>(data, size), raw);

    SelectedGroupBlob group{};
    std::copy_n(data, std::min(size, group.size()), group.begin());
    std::array<std::uint8_t, kSelectedGroupSpreadBytes + 1> groupSpread;
    (void)DecryptSelectedGroup(context, group, groupSpread);
    return 0;
}
