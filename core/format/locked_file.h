// Locking and unlocking the body of a locked file (header, R1, AES-256-CBC body, plain digest, R2,
// encrypted trailer digest) and telling whether a key text opens one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/cipher/cipher_context.h"
#include "core/format/cancel_flags.h"
#include "core/format/lock_header.h"

namespace kestrum::core {

enum [[nodiscard]] EncryptFileResult : int{
    kEncryptFileDone = 0,
    kEncryptFileCancelled = -15, // EncryptCancelFlag: the output is deleted and the flag cleared
    kEncryptFileBlockRefused = -32,
    kEncryptFileSourceTimesUnreadable = -33, // header source is a folder, missing or cannot be opened
    kEncryptFileInputNotOpened = -34,
    kEncryptFileOutputNotCreated = -35,
    kEncryptFileReadFailed = -36,
    kEncryptFileWriteShort = -37,
    kEncryptFileOutputNotReopened = -38,
    // Kept from the format's table for callers' message maps: the digests are streamed through a
    // fixed buffer, so memory never runs out for them and this is not returned.
    kEncryptFileNoMemoryForOutput = -39,
    // The slots or the thread that read a large input ahead could not be had; nothing was read.
    kEncryptFileNoMemoryForInput = -40,
};

// The source of LockPlainFile is 4 GiB or larger.
inline constexpr int kLockPlainFileTooLarge = -71;

// Encrypts the input (normally the whitened work copy; its name gives the recorded extension) into
// the output, with the times and attributes of the header source. keyText ends in a zero byte.
// On a failure other than cancelling the partial output stays; removing it is the caller's task.
[[nodiscard]] int EncryptFile(CipherContext& context, const std::u16string& headerSourcePath,
                              const std::u16string& inputPath, const std::u16string& outputPath, const char* keyText);

// The same with the header's times and attributes given, for a file that is locked again under
// another key: its recorded times, creation included, stay those of the original item.
[[nodiscard]] int EncryptFileWithHeader(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                                        const std::u16string& inputPath, const std::u16string& outputPath,
                                        const char* keyText);

// Locks a plain file in one pass: it is read once, whitened, digested and encrypted through one
// fixed buffer, and nothing but the output is written; the bytes are those of PreWhiten followed
// by EncryptFileWithHeader. EncryptFile's codes, and kLockPlainFileTooLarge.
[[nodiscard]] int LockPlainFile(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                                const std::u16string& plainPath, const std::u16string& outputPath, const char* keyText);

enum [[nodiscard]] DecryptFileResult : int{
    kDecryptFileDone = 0,
    kDecryptFileCancelled = -15, // DecryptCancelFlag: the output is deleted and the flag cleared
    kDecryptFileReadFailed = -36,
    kDecryptFileNotLocked = -41,
    kDecryptFileNewerVersion = -42,
    kDecryptFileBlockRefused = -43,
    kDecryptFileWriteShort = -37,
    kDecryptFileNotReopened = -46,
    kDecryptFileOutputNotCreated = -47,
    kDecryptFileDigestMismatch = -48, // also every damaged layout; the output is deleted
    kDecryptFileTimesNotSet = -49,    // the output is kept
    kDecryptFileVerifiedOnly = -50,   // keep flag 0: verified, the output is deleted
};

// Decrypts into the output (created 0600), checks it against the plain digest and, with keep set,
// gives it the header's times and attributes except read-only: the output is a temporary that
// UnWhiten turns into the final file, and the caller must be able to delete it.
[[nodiscard]] int DecryptFile(CipherContext& context, const std::u16string& lockedPath,
                              const std::u16string& outputPath, const char* keyText, bool keep);

// What becomes of a plain output. A large result goes straight to the disk; an output that its caller
// reads again at once (a folder's archive before it is unpacked) stays in the page cache.
enum class PlainOutputUse { Result, ReadAgain };

// Unlocks in one pass: decrypted, checked against the plain digest and un-whitened on the way into
// the output (created 0600), which with keep set then gets the header's times (a failure there is
// ignored) and attributes whole, as UnWhiten gives them. DecryptFile's codes but -49.
[[nodiscard]] int UnlockToPlainFile(CipherContext& context, const std::u16string& lockedPath,
                                    const std::u16string& outputPath, const char* keyText, bool keep,
                                    PlainOutputUse use = PlainOutputUse::Result);

// In memory, for a locked file held whole: LockPlainFile's bytes for the plain data, the recorded
// extension taken from plainName. Its codes but those of opening files; locked is empty on failure.
[[nodiscard]] int LockPlainBytes(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                                 const std::u16string& plainName, std::span<const std::uint8_t> plain,
                                 std::vector<std::uint8_t>& locked, const char* keyText);

// DecryptFile and UnlockToPlainFile with keep set, in memory: the checked plain data replaces what
// plain held; the header's times and attributes are the caller's to read (ReadLockHeader). Their
// codes but those of files (-46, -47, -49); plain is wiped and empty on every failure.
[[nodiscard]] int DecryptBytes(CipherContext& context, std::span<const std::uint8_t> locked,
                               std::vector<std::uint8_t>& plain, const char* keyText);
[[nodiscard]] int UnlockToPlainBytes(CipherContext& context, std::span<const std::uint8_t> locked,
                                     std::vector<std::uint8_t>& plain, const char* keyText);

// A locked file locked again under another key in one pass, its body decrypted as it is encrypted
// anew: no plain or whitened copy is written. The new file's bytes are those that UnlockToPlainFile
// followed by LockPlainFile would give. Open and LockAgain run on one thread, one after the other.
class LockedFileRelock {
public:
    explicit LockedFileRelock(CipherContext& context);
    ~LockedFileRelock();
    LockedFileRelock(const LockedFileRelock&) = delete;
    LockedFileRelock& operator=(const LockedFileRelock&) = delete;

    // DecryptFile's checks without its output: the header, the layout, and the part of the body that
    // the plain digest covers decrypted and compared with it. DecryptFile's codes but -47 and -49;
    // with keep not set, kDecryptFileVerifiedOnly once all of that passed.
    [[nodiscard]] int Open(const std::u16string& lockedPath, const char* keyText, bool keep);

    // Encrypts the opened body with keyText into outputPath, the header carrying the times and
    // attributes given and the extension of namePath (which is not opened). EncryptFile's codes;
    // kEncryptFileReadFailed also when the locked file no longer holds the body that Open checked.
    // A Cancel by either flag deletes the output and clears both flags; any other failure leaves the
    // partial output to the caller.
    [[nodiscard]] int LockAgain(const HeaderTimes& times, std::uint32_t attributes, const std::u16string& namePath,
                                const std::u16string& outputPath, const char* keyText);

    // Lets go of the locked file, which may then be replaced or deleted.
    void Close();

private:
    class Source;
    CipherContext& context_;
    std::unique_ptr<Source> source_;
};

enum [[nodiscard]] TestKeyOnFileResult : int{
    kTestKeyOnFileOpens = 0,
    kTestKeyOnFileDoesNotOpen = -1, // also: the file cannot be opened
    kTestKeyOnFileReadFailed = -36, // also: shorter than a locked file can be
    kTestKeyOnFileBlockRefused = -43,
};

// Compares the decrypted trailer with the digest of the file before R2. Uses the context's
// decryption schedule as its working area.
[[nodiscard]] int TestKeyOnFile(CipherContext& context, const std::u16string& lockedPath, const char* keyText);

} // namespace kestrum::core
