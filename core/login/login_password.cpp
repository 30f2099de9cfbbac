/*
 * Keeps login passwords as fixed-size encrypted blobs in values of the Login profile key, all
 * under one key made from the built-in passphrase. A write spreads the text into a fixed buffer,
 * encrypts it and stores the blob as a binary value. A read fetches the value, checks its size,
 * decrypts and unspreads it, checks the blob, and converts the bytes from the thread code page
 * into a PasswordText. HasLoginPassword looks only at the type and size of `pw`, and
 * VerifyLoginPassword reads it and compares. Every buffer that held the password is wiped before
 * return, whatever the outcome.
 */
#include "core/login/login_password.h"

#include <array>
#include <string.h>
#include <string>
#include <vector>

#include "core/cipher/aes.h"
#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/cipher_context.h"
#include "core/cipher/key_text.h"
#include "core/format/password_blob.h"
#include "platform/code_page.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace kestrum::core {

namespace {

[[nodiscard]] std::u16string LoginKey() {
    return platform::ProfileSectionKey(u"Login");
}

// The built-in key is not a user secret, but the spread and plain buffers hold the password.
template <std::size_t N> void Wipe(std::array<std::uint8_t, N>& bytes) {
    explicit_bzero(bytes.data(), N);
}

} // namespace

int WritePasswordValue(std::u16string_view valueName, std::u16string_view password) {
    // A CipherContext clears both cancel flags: the blob loops must not stop half-way.
    CipherContext context;
    SpreadBuffer spread{};
    // Refuses a text that the stored form cannot hold before anything is written: a password that
    // came back different from the typed one could never be verified again.
    if (SpreadPassword(password, spread) != kSpreadPasswordDone) {
        return kPasswordNotWritten;
    }
    // The same passphrase gives the same key here and in ReadPasswordValue, and that is what lets
    // a value written here be read back there.
    std::array<std::uint8_t, kAesKeyBytes> key{};
    KeyFromText(key.data(), BuiltInPassphrase());
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    PasswordBlob blob{};
    const int encrypted = EncryptPasswordBlob(context, spread, blob);
    // The spread copy is wiped before the result is checked, so a failed encryption also leaves no
    // plain copy behind.
    Wipe(spread);
    if (encrypted != kPasswordBlobDone) {
        return kPasswordNotWritten;
    }
    const std::u16string keyPath = LoginKey();
    // The Login key is created first, so the first write on a fresh profile has a key to hold the
    // value.
    if (platform::CreateKey(keyPath) != platform::RegistryResult::kSuccess) {
        return kPasswordNotWritten;
    }
    if (platform::SetBinaryValue(keyPath, valueName, blob, platform::MissingKey::kCreate) !=
        platform::RegistryResult::kSuccess) {
        return kPasswordNotWritten;
    }
    return kPasswordWritten;
}

int WriteLoginPassword(std::u16string_view password) {
    return WritePasswordValue(kLoginValuePassword, password);
}

int WriteNewPassword(std::u16string_view password) {
    return WritePasswordValue(kLoginValueNewPassword, password);
}

int WriteUpdatedPassword(std::u16string_view password) {
    return WritePasswordValue(kLoginValueUpdatedPassword, password);
}

int HasLoginPassword() {
    platform::RegistryValueInfo info;
    switch (platform::QueryValueInfo(LoginKey(), kLoginValuePassword, info)) {
    case platform::RegistryResult::kSuccess:
        // A value of another type or size counts as no password, not as unreadable; only a failed
        // query gives kLoginPasswordUnreadable.
        return info.type == platform::RegistryType::kBinary && info.size == kPasswordBlobBytes ? kLoginPasswordPresent
                                                                                               : kNoLoginPassword;
    case platform::RegistryResult::kNotFound:
        return kNoLoginPassword;
    default:
        return kLoginPasswordUnreadable;
    }
}

int ReadPasswordValue(std::u16string_view valueName, PasswordText& text) {
    text.Clear();
    CipherContext context;
    std::vector<std::uint8_t> value;
    const platform::RegistryResult read = platform::GetBinaryValue(LoginKey(), valueName, value);
    // Only a failed read counts as unreadable. Any other result that is not success, such as a
    // missing key or value, falls through to kNoPasswordText together with the size check.
    if (read == platform::RegistryResult::kFailure) {
        return kPasswordUnreadable;
    }
    if (read != platform::RegistryResult::kSuccess || value.size() != kPasswordBlobBytes) {
        return kNoPasswordText;
    }
    PasswordBlob blob{};
    std::copy(value.begin(), value.end(), blob.begin());
    std::array<std::uint8_t, kAesKeyBytes> key{};
    KeyFromText(key.data(), BuiltInPassphrase());
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    std::array<std::uint8_t, kSpreadBufferBytes + 1> plain{};
    const int decrypted = DecryptPasswordBlob(context, blob, plain);
    std::array<char, kSpreadPasswordField + 1> narrow{};
    const std::size_t length = UnspreadPassword(plain, narrow);
    // Without a zero byte among the 32, or with a length field that no longer fits, the blob is damaged or
    // not ours.
    int result = decrypted == kPasswordBlobDone && length < kSpreadPasswordField && PasswordBlobIsWhole(blob, plain)
                     ? kPasswordTextRead
                     : kPasswordDamaged;
    Wipe(plain);
    std::u16string wide;
    // The conversion runs only for a text that passed the checks. A failure here turns the result
    // into kPasswordNotDecodable; for example, a stored text that decodes to more than 32 units
    // fails Assign.
    if (result == kPasswordTextRead &&
        (platform::FromCodePage(platform::ThreadCodePage(), std::string_view(narrow.data(), length), wide) !=
             platform::FromCodePageResult::kOk ||
         !text.Assign(wide))) {
        result = kPasswordNotDecodable;
    }
    explicit_bzero(narrow.data(), narrow.size());
    explicit_bzero(wide.data(), wide.size() * sizeof(char16_t));
    // Clearing on every other result keeps the rule that text is empty unless the result is
    // kPasswordTextRead.
    if (result != kPasswordTextRead) {
        text.Clear();
    }
    return result;
}

int ReadLoginPassword(PasswordText& text) {
    return ReadPasswordValue(kLoginValuePassword, text);
}

int VerifyLoginPassword(std::u16string_view typed) {
    PasswordText stored;
    switch (ReadLoginPassword(stored)) {
    case kPasswordTextRead:
        break;
    case kPasswordNotDecodable:
        return kStoredPasswordNotDecodable;
    case kPasswordUnreadable:
        return kStoredPasswordUnreadable;
    case kPasswordDamaged:
        return kStoredPasswordDamaged;
    // kNoPasswordText lands here, so when no password is stored every entry differs.
    default:
        return kPasswordDiffers;
    }
    // The comparison goes unit by unit over UTF-16, so case and every character count.
    return stored.View() == typed ? kPasswordMatches : kPasswordDiffers;
}

} // namespace kestrum::core
