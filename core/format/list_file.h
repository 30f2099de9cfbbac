// Encrypted list files (8-byte length, random block, AES-256-CBC of the whole small file under the
// built-in passphrase's key) and the same body with a marked length for the key store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/cipher/cipher_context.h"
#include "platform/file.h"

namespace kestrum::core {

enum [[nodiscard]] EncryptListFileResult : int{
    kEncryptListFileDone = 0,
    kEncryptListFilePlainNotOpened = -33,
    kEncryptListFileTargetNotCreated = -34, // also: the new file could not be moved into place
    kEncryptListFileReadFailed = -36,
    kEncryptListFileWriteShort = -37,
    kEncryptListFileBlockRefused = -32,
};

// Writes the list file beside the target and moves it into place only when it is complete, so a
// failure leaves an old target as it was. The target ends with no attribute but hidden.
[[nodiscard]] int EncryptListFile(CipherContext& context, const std::u16string& plainPath,
                                  const std::u16string& targetPath);

enum [[nodiscard]] DecryptListFileResult : int{
    kDecryptListFileDone = 0,         kDecryptListFileListNotOpened = -44, kDecryptListFileOutputNotCreated = -45,
    kDecryptListFileReadFailed = -36, kDecryptListFileBlockRefused = -43,  kDecryptListFileWriteShort = -37,
};

// Decrypts into the output (created 0600), cut to the recorded length; a length with the key-store
// mark writes every block whole. A partial output stays when the body fails.
[[nodiscard]] int DecryptListFile(CipherContext& context, const std::u16string& listPath,
                                  const std::u16string& outputPath);

enum [[nodiscard]] StoreBodyResult : int{
    kStoreBodyDone = 0,
    kStoreBodyReadFailed = -36,
    kStoreBodyWriteShort = -37, // also: the target could not be flushed or closed
    kStoreBodyEncryptRefused = -32,
    kStoreBodyDecryptRefused = -43,
};

// The key-store file: the list-file body with the length's top bit set, under the encryption
// schedule the caller made in the context. Writes from the target's position, flushes it so that it
// can be renamed into place, and closes both files.
[[nodiscard]] int EncryptStoreBody(const CipherContext& context, platform::File plain, platform::File target);

// Reads from the start of the store whatever its position (the caller may have read the length to
// tell the forms apart), clears the mark and cuts the output to the recorded length; closes both.
[[nodiscard]] int DecryptStoreBody(const CipherContext& context, platform::File store, platform::File plain);

// The same bodies in memory, so that no plain image ever reaches the disk.

// The room a plain image of a body of `encryptedBytes` bytes needs: its blocks, whole.
[[nodiscard]] std::size_t PlainBytesRoom(std::size_t encryptedBytes);

// The store file's bytes for the plain image, under the encryption schedule in the context. 0 or -32.
[[nodiscard]] int EncryptStoreBytes(const CipherContext& context, std::span<const std::uint8_t> plain,
                                    std::vector<std::uint8_t>& store);

// The store's plain image into `plain` (PlainBytesRoom(store.size()) bytes at least), cut to the
// recorded length as DecryptStoreBody does; `kept` is its size. 0, -36 (too short) or -43.
[[nodiscard]] int DecryptStoreBytes(const CipherContext& context, std::span<const std::uint8_t> store,
                                    std::span<std::uint8_t> plain, std::size_t& kept);

// A list file's bytes under the built-in passphrase, as EncryptListFile writes them. 0 or -32.
[[nodiscard]] int EncryptListBytes(CipherContext& context, std::span<const std::uint8_t> plain,
                                   std::vector<std::uint8_t>& list);

// A list file under the built-in passphrase, as DecryptListFile reads it, into `plain`.
[[nodiscard]] int DecryptListBytes(CipherContext& context, std::span<const std::uint8_t> list,
                                   std::span<std::uint8_t> plain, std::size_t& kept);

} // namespace kestrum::core
