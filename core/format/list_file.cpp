/*
 * Builds and reads the list-file layout: an 8-byte little-endian length, a 32-byte random block,
 * then the body in AES-CBC blocks chained from the random block's first bytes. EncryptListBody and
 * DecryptListBody work on files, and EncryptBodyBytes and DecryptBodyBytes work in memory. The
 * list functions first derive a key from the built-in passphrase into the context's schedule. The
 * store functions use the schedule the caller left in the context and set or clear the top-bit
 * mark. Every file function closes the files it is given and reports a close failure only when the
 * body itself succeeded.
 */
#include "core/format/list_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/key_text.h"
#include "core/cipher/random.h"
#include "core/format/block_stream.h"
#include "core/format/byte_order.h"
#include "core/format/format_constants.h"
#include "core/format/result_codes.h"
#include "core/format/wipe.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace kestrum::core {
namespace {

using platform::File;
using platform::FileResult;

constexpr std::size_t kLengthFieldBytes = 8;
// The body starts after the length field and the random block, 40 bytes in.
constexpr std::int64_t kListBodyOffset = kLengthFieldBytes + kRandomBlockBytes;

[[nodiscard]] int EncryptListBody(const AesEncryptSchedule& schedule, File& plain, File& target, std::uint64_t mark) {
    const std::int64_t size = plain.Size();
    if (size < 0) {
        return detail::kCodeReadFailed;
    }
    std::uint8_t length[kLengthFieldBytes];
    // Only the low 32 bits of the size are kept, ORed with the mark. A 5-byte store gives
    // 0x8000000000000005, and a 5-byte list gives 5.
    detail::StoreLe64(length, (static_cast<std::uint64_t>(size) & 0xFFFFFFFFu) | mark);
    if (target.Write(length, sizeof length) != sizeof length) {
        return detail::kCodeWriteShort;
    }
    std::uint8_t random[kRandomBlockBytes];
    FillRandom(random, sizeof random);
    if (target.Write(random, sizeof random) != sizeof random) {
        return detail::kCodeWriteShort;
    }
    // The plain file is encrypted from its start, whatever its position.
    if (!plain.Seek(0, platform::SeekOrigin::Begin)) {
        return detail::kCodeReadFailed;
    }
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, random, sizeof chain);
    return detail::EncryptBlocksToEnd(schedule, chain, plain, target);
}

[[nodiscard]] int DecryptListBody(const AesDecryptSchedule& schedule, File& list, File& plain, bool clearMark) {
    std::uint8_t length[kLengthFieldBytes];
    std::uint8_t random[kRandomBlockBytes];
    // The length and random block are read from offset 0 whatever the caller's position, and the
    // file is then positioned at the body.
    if (!list.Seek(0, platform::SeekOrigin::Begin) || list.Read(length, sizeof length) != sizeof length ||
        list.Read(random, sizeof random) != sizeof random || !list.Seek(kListBodyOffset, platform::SeekOrigin::Begin)) {
        return detail::kCodeReadFailed;
    }
    std::uint64_t remaining = detail::LoadLe64(length);
    // For a store the top-bit mark is removed, so the count becomes the plain length:
    // 0x8000000000000005 becomes 5.
    if (clearMark) {
        remaining &= ~kStoreLengthMark;
    }
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, random, sizeof chain);
    return detail::DecryptBlocksToEnd(schedule, chain, remaining, list, plain);
}

[[nodiscard]] int DecryptBodyBytes(const AesDecryptSchedule& schedule, std::span<const std::uint8_t> encrypted,
                                   std::span<std::uint8_t> plain, bool clearMark, std::size_t& kept) {
    // Set to zero first, so every early return reports nothing kept.
    kept = 0;
    if (encrypted.size() < static_cast<std::size_t>(kListBodyOffset)) {
        return detail::kCodeReadFailed;
    }
    const std::size_t body = encrypted.size() - kListBodyOffset;
    // The room check fails before anything is written into `plain`, which must hold the body's
    // whole blocks.
    if (plain.size() < PlainBytesRoom(encrypted.size())) {
        return detail::kCodeWriteShort;
    }
    std::uint64_t remaining = detail::LoadLe64(encrypted.data());
    if (clearMark) {
        remaining &= ~kStoreLengthMark;
    }
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, encrypted.data() + kLengthFieldBytes, sizeof chain);
    // An empty body may come with an empty buffer, whose data() memcpy must not see.
    std::copy_n(encrypted.begin() + kListBodyOffset, body, plain.begin());
    // Decrypts the copied body in place in `plain`, with `remaining` giving the recorded length
    // that `kept` reports.
    return detail::DecryptBlocks(schedule, chain, remaining, plain.data(), body, kept);
}

[[nodiscard]] int EncryptBodyBytes(const AesEncryptSchedule& schedule, std::span<const std::uint8_t> plain,
                                   std::vector<std::uint8_t>& store, std::uint64_t mark) {
    const auto offset = static_cast<std::size_t>(kListBodyOffset);
    // The buffer is zero-filled, so the bytes between the plain end and the last whole block are
    // zero before encryption.
    store.assign(offset + detail::RoundUpToBlocks(plain.size()), 0);
    detail::StoreLe64(store.data(), (static_cast<std::uint64_t>(plain.size()) & 0xFFFFFFFFu) | mark);
    FillRandom(store.data() + kLengthFieldBytes, kRandomBlockBytes);
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, store.data() + kLengthFieldBytes, sizeof chain);
    std::copy(plain.begin(), plain.end(), store.begin() + static_cast<std::ptrdiff_t>(offset));
    // Encrypts the body in place in `store`, from the offset to the end.
    const int result = detail::EncryptBlocks(schedule, chain, store.data() + offset, store.size() - offset);
    // On failure the buffer, which may still hold plain bytes, is wiped and emptied, so the caller
    // never gets a partial image.
    if (result != detail::kCodeDone) {
        detail::Wipe(store.data(), store.size());
        store.clear();
    }
    return result;
}

// The folder the new file is written in before it replaces the target.
[[nodiscard]] std::u16string FolderOf(const std::u16string& path) {
    std::u16string folder(platform::FindFolder(path));
    // An empty folder means a bare file name, and the temporary file then goes in the current
    // directory.
    return folder.empty() ? u"." : folder;
}

} // namespace

int EncryptListFile(CipherContext& context, const std::u16string& plainPath, const std::u16string& targetPath) {
    const std::u16string target = targetPath;
    std::array<std::uint8_t, kAesKeyBytes> key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    // The key is wiped when the function returns, on every path.
    KeyFromText(key.data(), BuiltInPassphrase());

    File plain;
    if (plain.Open(plainPath, "rb") != FileResult::Ok) {
        return kEncryptListFilePlainNotOpened;
    }
    std::u16string temporary;
    // The new list is built under a temporary name in the target's folder, so the target is
    // untouched until the final move.
    if (platform::MakeTempFileName(FolderOf(target), u".KSL", u".tmp", temporary) != FileResult::Ok) {
        return kEncryptListFileTargetNotCreated;
    }
    File out;
    if (out.Open(temporary, "wb") != FileResult::Ok) {
        // An empty name of our own; a leftover holds no data.
        (void)platform::DeletePlainFile(temporary);
        return kEncryptListFileTargetNotCreated;
    }
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    // A mark of 0 leaves the length field as the plain size alone.
    int result = EncryptListBody(context.encryptSchedule, plain, out, 0);
    // Only read from; its close cannot lose data.
    (void)plain.Close();
    // The file is flushed before closing, so a buffered write failure is reported as a short
    // write.
    if (result == detail::kCodeDone && !out.Flush()) {
        result = detail::kCodeWriteShort;
    }
    const int closed = detail::CloseWritten(out);
    // A close failure is reported only when everything before it succeeded; an earlier error code
    // wins.
    if (result == detail::kCodeDone) {
        result = closed;
    }
    if (result != detail::kCodeDone) {
        // An encrypted partial; a leftover holds nothing plain.
        (void)platform::DeletePlainFile(temporary);
        return result;
    }
    // An old list may be read-only or hidden; it is replaced whole, so it must give way.
    if (platform::FileExists(target)) {
        // A failure shows in the rename below.
        (void)platform::SetFileAttributes(target, 0);
    }
    if (platform::MoveFileReplace(temporary, target) != FileResult::Ok) {
        // An encrypted partial; a leftover holds nothing plain.
        (void)platform::DeletePlainFile(temporary);
        return kEncryptListFileTargetNotCreated;
    }
    // Hiding is cosmetic; the list is in place either way.
    (void)platform::SetFileAttributes(target, platform::kFileAttributeHidden);
    return kEncryptListFileDone;
}

int DecryptListFile(CipherContext& context, const std::u16string& listPath, const std::u16string& outputPath) {
    std::array<std::uint8_t, kAesKeyBytes> key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    KeyFromText(key.data(), BuiltInPassphrase());

    File list;
    if (list.Open(listPath, "rb") != FileResult::Ok) {
        return kDecryptListFileListNotOpened;
    }
    File plain;
    // The output is created private and shared for reading only while it is written.
    if (plain.Open(outputPath, "wb", platform::FileShare::Read, platform::FileCreation::Private) != FileResult::Ok) {
        return kDecryptListFileOutputNotCreated;
    }
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    // A list file has no mark to clear, so a marked length is used as it stands.
    const int result = DecryptListBody(context.decryptSchedule, list, plain, false);
    // Only read from; its close cannot lose data.
    (void)list.Close();
    const int closed = detail::CloseWritten(plain);
    return result != detail::kCodeDone ? result : closed;
}

// Both files are taken by value and closed here, so the caller keeps no open handle.
int EncryptStoreBody(const CipherContext& context, File plain, File target) {
    // Unlike EncryptListFile, no key is made here: the caller's encryption schedule in the context
    // is used.
    int result = EncryptListBody(context.encryptSchedule, plain, target, kStoreLengthMark);
    // Only read from; its close cannot lose data.
    (void)plain.Close();
    if (result == detail::kCodeDone && !target.Flush()) {
        result = detail::kCodeWriteShort;
    }
    const int closed = detail::CloseWritten(target);
    return result != detail::kCodeDone ? result : closed;
}

int DecryptStoreBody(const CipherContext& context, File store, File plain) {
    // The mark is cleared, so the length read back is the plain size.
    const int result = DecryptListBody(context.decryptSchedule, store, plain, true);
    // Only read from; its close cannot lose data.
    (void)store.Close();
    const int closed = detail::CloseWritten(plain);
    return result != detail::kCodeDone ? result : closed;
}

std::size_t PlainBytesRoom(std::size_t encryptedBytes) {
    const auto offset = static_cast<std::size_t>(kListBodyOffset);
    // Encrypted sizes below 40 bytes need no room. Otherwise the room is the body after the
    // 40-byte prefix, rounded up to whole blocks.
    return encryptedBytes < offset ? 0 : detail::RoundUpToBlocks(encryptedBytes - offset);
}

int EncryptStoreBytes(const CipherContext& context, std::span<const std::uint8_t> plain,
                      std::vector<std::uint8_t>& store) {
    // Store bytes use the schedule already in the context and the top-bit mark.
    return EncryptBodyBytes(context.encryptSchedule, plain, store, kStoreLengthMark);
}

int DecryptStoreBytes(const CipherContext& context, std::span<const std::uint8_t> store, std::span<std::uint8_t> plain,
                      std::size_t& kept) {
    return DecryptBodyBytes(context.decryptSchedule, store, plain, true, kept);
}

int EncryptListBytes(CipherContext& context, std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& list) {
    std::array<std::uint8_t, kAesKeyBytes> key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    // Derives the built-in passphrase's key and overwrites the context's encryption schedule with
    // it.
    KeyFromText(key.data(), BuiltInPassphrase());
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    return EncryptBodyBytes(context.encryptSchedule, plain, list, 0);
}

int DecryptListBytes(CipherContext& context, std::span<const std::uint8_t> list, std::span<std::uint8_t> plain,
                     std::size_t& kept) {
    std::array<std::uint8_t, kAesKeyBytes> key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    // Overwrites the context's decryption schedule with the built-in passphrase's key, and the
    // length is used unmasked.
    KeyFromText(key.data(), BuiltInPassphrase());
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    return DecryptBodyBytes(context.decryptSchedule, list, plain, false, kept);
}

} // namespace kestrum::core
