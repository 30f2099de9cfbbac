#include "core/format/locked_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/cipher/aes_cbc.h"
#include "core/cipher/key_text.h"
#include "core/cipher/random.h"
#include "core/cipher/sha256.h"
#include "core/format/block_stream.h"
#include "core/format/body_decrypt.h"
#include "core/format/body_read_ahead.h"
#include "core/format/format_constants.h"
#include "core/format/header_times.h"
#include "core/format/key_check.h"
#include "core/format/lock_header.h"
#include "core/format/locked_layout.h"
#include "core/format/plain_twin.h"
#include "core/format/result_codes.h"
#include "core/format/whiten_transform.h"
#include "core/format/wipe.h"
#include "platform/code_page.h"
#include "platform/direct_writer.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/large_buffer.h"
#include "platform/memory_stream.h"
#include "platform/path.h"

namespace kestrum::core {
namespace {

using detail::WipeOnExit;
using platform::File;
using platform::FileResult;
using platform::SeekOrigin;

constexpr std::size_t kBlock = kAesBlockBytes;
// A whole number of AES blocks and of whitening chunks.
constexpr std::size_t kChunkBytes = 256 * 1024;
// A body of this many bytes goes through a buffer of at most `most` bytes: a small file, the common
// case, needs no quarter megabyte cleared and given back for every lock and unlock.
[[nodiscard]] std::size_t BodyBufferBytes(std::uint64_t bodyBytes, std::size_t most = kChunkBytes) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(most, (bodyBytes + kBlock - 1) / kBlock * kBlock));
}

// The body step stopped on DecryptCancelFlag; never a result of its own.
constexpr int kBodyStopped = 1;

using Key = std::array<std::uint8_t, kAesKeyBytes>;

// The AES key of a key text, wiped when the scope ends.
struct ScopedKey {
    explicit ScopedKey(const char* keyText) { KeyFromText(key.data(), keyText); }
    ~ScopedKey() { detail::Wipe(key.data(), key.size()); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    Key key{};
};

template <typename Sink> [[nodiscard]] bool WriteAll(Sink& file, const void* data, std::size_t length) {
    return file.Write(data, length) == length;
}

// The extension with its dot in the ANSI code page; all zero for a name without a base part, one
// with no extension, or an extension that does not convert exactly.
[[nodiscard]] std::array<std::uint8_t, kLockExtensionBytes> RecordedExtension(const std::u16string& inputPath) {
    std::array<std::uint8_t, kLockExtensionBytes> field{};
    const auto parts = platform::SplitPath(inputPath);
    if (!parts || parts->name.empty() || parts->extension.empty()) {
        return field;
    }
    std::string bytes;
    const platform::ToCodePageResult converted = platform::ToAnsi(parts->extension, '_', bytes, field.size());
    if (!converted.converted() || converted.usedDefault) {
        return field;
    }
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

// The digests of the format, fed as the bytes go by: everything, or with the large flag the
// first 1,000,000 bytes and then one zero byte.
class LockRuleDigest {
public:
    explicit LockRuleDigest(bool large) : large_(large), left_(kLargeFileThreshold) {}

    void Feed(const std::uint8_t* data, std::size_t length) {
        if (large_) {
            length = static_cast<std::size_t>(std::min<std::uint64_t>(length, left_));
            left_ -= length;
        }
        Sha256Update(state_, data, length);
    }

    // False once a large file's digest has all the bytes it covers.
    [[nodiscard]] bool Takes() const { return !large_ || left_ > 0; }

    void Finish(std::uint8_t* digest) {
        if (large_) {
            const std::uint8_t zero = 0;
            Sha256Update(state_, &zero, 1);
        }
        Sha256Final(state_, digest);
    }

private:
    Sha256State state_;
    bool large_;
    std::uint64_t left_;
};

// Where the plain bytes of a body are made: in place in a direct writer's piece, which saves a copy
// of every byte, or in a buffer of our own that is then written.
template <typename Sink> class PlainRoom {
public:
    PlainRoom(Sink& output, std::uint64_t bodyBytes, std::size_t most) : output_(output) {
        if constexpr (std::is_same_v<Sink, platform::DirectWriter>) {
            inPlace_ = output.direct();
        }
        if (!inPlace_) {
            bytes_ = BodyBufferBytes(bodyBytes, most);
            buffer_ = platform::MakeLargeBuffer(bytes_);
        }
    }
    PlainRoom(const PlainRoom&) = delete;
    PlainRoom& operator=(const PlainRoom&) = delete;

    // Room for `bytes`, whole blocks, cut to what fits; nullptr when the output has failed or the
    // memory is not there.
    [[nodiscard]] std::uint8_t* Take(std::size_t& bytes) {
        if constexpr (std::is_same_v<Sink, platform::DirectWriter>) {
            if (inPlace_) {
                std::uint8_t* room = output_.Room(bytes);
                bytes = bytes / kBlock * kBlock;
                return bytes > 0 ? room : nullptr;
            }
        }
        bytes = std::min(bytes, bytes_);
        return buffer_.get();
    }

    // The first `keep` bytes of what Take gave go to the output.
    [[nodiscard]] bool Put(const std::uint8_t* data, std::size_t keep) {
        if constexpr (std::is_same_v<Sink, platform::DirectWriter>) {
            if (inPlace_) {
                return output_.Commit(keep);
            }
        }
        return WriteAll(output_, data, keep);
    }

private:
    Sink& output_;
    bool inPlace_ = false;
    std::size_t bytes_ = 0;
    platform::LargeBuffer buffer_;
};

// Which body is read or written: the data as it stands, or plain data whitened on the way in (and
// un-whitened on the way out).
enum class Body { AsIs, Whitened };

template <typename Sink> struct Written {
    Sink& file;
    LockRuleDigest& d2;
    [[nodiscard]] bool Put(const std::uint8_t* data, std::size_t length) {
        d2.Feed(data, length);
        return WriteAll(file, data, length);
    }
};

// Encrypts straight into a direct writer's pieces, which saves a copy of every byte.
[[nodiscard]] int EncryptIntoPieces(Written<platform::DirectWriter>& out, const std::uint8_t* data, std::size_t bytes,
                                    std::uint8_t* chain, const AesEncryptSchedule& schedule) {
    for (std::size_t done = 0; done < bytes;) {
        std::size_t room = bytes - done;
        std::uint8_t* const at = out.file.Room(room);
        if (at == nullptr) {
            return kEncryptFileWriteShort;
        }
        // The body starts 360 bytes into the file, so a block straddles the end of every piece: it
        // is encrypted aside and written across.
        std::uint8_t straddling[kBlock];
        const std::size_t whole = room / kBlock * kBlock;
        std::uint8_t* const to = whole > 0 ? at : straddling;
        const std::size_t take = whole > 0 ? whole : kBlock;
        if (EncryptCbcBlocks(data + done, to, take / kBlock, chain, schedule) != kBlockDone) {
            return kEncryptFileBlockRefused;
        }
        out.d2.Feed(to, take);
        if (!(whole > 0 ? out.file.Commit(take) : WriteAll(out.file, straddling, take))) {
            return kEncryptFileWriteShort;
        }
        done += take;
    }
    return kEncryptFileDone;
}

// Encrypts whole blocks of a prepared body into the output, feeding the trailer digest: into a
// direct writer's pieces, or in place and then written.
template <typename Sink>
[[nodiscard]] int EncryptInto(Written<Sink>& out, std::uint8_t* data, std::size_t bytes, std::uint8_t* chain,
                              const AesEncryptSchedule& schedule) {
    if constexpr (std::is_same_v<Sink, platform::DirectWriter>) {
        if (out.file.direct()) {
            return EncryptIntoPieces(out, data, bytes, chain, schedule);
        }
    }
    if (EncryptCbcBlocks(data, data, bytes / kBlock, chain, schedule) != kBlockDone) {
        return kEncryptFileBlockRefused;
    }
    return out.Put(data, bytes) ? kEncryptFileDone : kEncryptFileWriteShort;
}

// A body of this size or more is read ahead on a thread of its own; below it the thread would
// cost more than it saves.
constexpr std::uint64_t kReadAheadFromBytes = 2 * detail::BodyReadAhead::kSlotBytes;

// prepare(data, bytes) reads the next bytes of the body into data and pads them to whole blocks;
// encrypt(data, bytes) takes them to the output. Both in turn on the caller's thread.
template <typename Prepare, typename Encrypt>
[[nodiscard]] int EncryptInTurn(std::uint64_t bodyBytes, const Prepare& prepare, const Encrypt& encrypt) {
    std::vector<std::uint8_t> buffer(BodyBufferBytes(bodyBytes));
    WipeOnExit wipeBuffer(buffer.data(), buffer.size());
    for (std::uint64_t left = bodyBytes; left > 0;) {
        const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (!prepare(buffer.data(), bytes)) {
            return kEncryptFileReadFailed;
        }
        left -= bytes;
        if (const int result = encrypt(buffer.data(), bytes); result != kEncryptFileDone) {
            return result;
        }
    }
    return kEncryptFileDone;
}

// The same with prepare on the reading thread, a few slots ahead of encrypt: joined when this
// returns, however it returns.
template <typename Prepare, typename Encrypt>
[[nodiscard]] int EncryptReadingAhead(std::uint64_t bodyBytes, const Prepare& prepare, const Encrypt& encrypt) {
    detail::BodyReadAhead ahead;
    if (!ahead.Start(bodyBytes, prepare)) {
        return kEncryptFileNoMemoryForInput;
    }
    for (std::uint64_t left = bodyBytes; left > 0;) {
        std::size_t bytes = 0;
        std::uint8_t* const slot = ahead.Next(bytes);
        if (slot == nullptr) {
            return kEncryptFileReadFailed;
        }
        left -= bytes;
        const int result = encrypt(slot, bytes);
        ahead.Release();
        if (result != kEncryptFileDone) {
            return result;
        }
    }
    return kEncryptFileDone;
}

// The XOR-chained header: the plain file's extension, times, attributes, large flag and size.
template <typename Sink>
[[nodiscard]] bool WriteLockHeader(Written<Sink>& out, const std::u16string& inputPath, std::uint32_t attributes,
                                   const HeaderTimes& times, bool large, std::uint64_t plainSize) {
    LockHeader header;
    header.extension = RecordedExtension(inputPath);
    header.times = times;
    header.attributes = attributes;
    header.largeFlag = large ? 1 : 0;
    header.plainSize = plainSize;
    const StoredLockHeader stored = ChainLockHeader(header);
    return out.Put(stored.data(), stored.size());
}

template <typename Source, typename Sink>
[[nodiscard]] int EncryptBody(CipherContext& context, Source& input, Sink& output, const std::u16string& inputPath,
                              std::uint32_t attributes, const HeaderTimes& times, Body body, std::uint8_t* d2Out) {
    std::uint8_t r1[kRandomBlockBytes];
    FillRandom(r1, sizeof r1);
    const std::int64_t size = input.Size();
    if (size < 0 || !input.Seek(0, SeekOrigin::Begin)) {
        return kEncryptFileReadFailed;
    }
    const auto plainSize = static_cast<std::uint64_t>(size);
    if (body == Body::Whitened && plainSize > kMaxWhitenSize) {
        return kLockPlainFileTooLarge;
    }
    const bool large = plainSize >= kLargeFileThreshold;
    LockRuleDigest d1Digest(large);
    LockRuleDigest d2Digest(large);
    Written<Sink> out{output, d2Digest};

    if (!WriteLockHeader(out, inputPath, attributes, times, large, plainSize)) {
        return kEncryptFileWriteShort;
    }
    context.encBlocksTotal.store(static_cast<std::int64_t>(plainSize / kBlock), std::memory_order_relaxed);
    context.encBlocksDone.store(0, std::memory_order_relaxed);
    if (body == Body::Whitened) {
        context.whitenChunksTotal.store(
            static_cast<std::int64_t>((plainSize + kWhitenChunkBytes - 1) / kWhitenChunkBytes),
            std::memory_order_relaxed);
        context.whitenChunksDone.store(0, std::memory_order_relaxed);
    }
    if (!out.Put(r1, sizeof r1)) {
        return kEncryptFileWriteShort;
    }

    // Exactly the recorded size is encrypted, so the body always matches the header. The slots
    // hold whole whitening chunks, so no chunk straddles two reads; the plain digest is taken as
    // the data is read, the trailer's as it is written.
    std::uint8_t chain[kBlock];
    std::memcpy(chain, r1, kBlock);
    const auto prepare = [&](std::uint8_t* data, std::size_t bytes) {
        if (input.Read(data, bytes) != bytes) {
            return false;
        }
        if (body == Body::Whitened) {
            detail::WhitenChunks(data, bytes);
            context.whitenChunksDone.fetch_add(static_cast<std::int64_t>(bytes / kWhitenChunkBytes),
                                               std::memory_order_relaxed);
        }
        d1Digest.Feed(data, bytes);
        std::fill(data + bytes, data + detail::RoundUpToBlocks(bytes), 0);
        return true;
    };
    const auto encrypt = [&](std::uint8_t* data, std::size_t bytes) -> int {
        const std::size_t whole = detail::RoundUpToBlocks(bytes);
        if (const int put = EncryptInto(out, data, whole, chain, context.encryptSchedule); put != kEncryptFileDone) {
            return put;
        }
        context.encBlocksDone.fetch_add(static_cast<std::int64_t>(whole / kBlock), std::memory_order_relaxed);
        return EncryptCancelFlag.load(std::memory_order_relaxed) ? kEncryptFileCancelled : kEncryptFileDone;
    };
    const int result = plainSize >= kReadAheadFromBytes ? EncryptReadingAhead(plainSize, prepare, encrypt)
                                                        : EncryptInTurn(plainSize, prepare, encrypt);
    if (result != kEncryptFileDone) {
        return result;
    }
    std::uint8_t d1[kDigestBytes];
    d1Digest.Finish(d1);
    if (!out.Put(d1, sizeof d1)) {
        return kEncryptFileWriteShort;
    }
    d2Digest.Finish(d2Out);
    return kEncryptFileDone;
}

// R2 and the two encrypted blocks of D2.
template <typename Sink>
[[nodiscard]] int WriteLockTrailer(CipherContext& context, Sink& output, const std::uint8_t* d2) {
    std::uint8_t r2[kRandomBlockBytes];
    FillRandom(r2, sizeof r2);
    if (!WriteAll(output, r2, sizeof r2)) {
        return kEncryptFileWriteShort;
    }
    std::uint8_t chain[kBlock];
    std::memcpy(chain, r2, kBlock);
    std::uint8_t trailer[kDigestBytes];
    if (EncryptCbcBlocks(d2, trailer, kDigestBytes / kBlock, chain, context.encryptSchedule) != kBlockDone) {
        return kEncryptFileBlockRefused;
    }
    return WriteAll(output, trailer, sizeof trailer) ? kEncryptFileDone : kEncryptFileWriteShort;
}

// The key, the body and the trailer, into a file or a buffer alike.
template <typename Source, typename Sink>
[[nodiscard]] int LockBody(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                           const std::u16string& inputPath, Source& input, Sink& output, const char* keyText,
                           Body body) {
    const ScopedKey made(keyText);
    MakeEncryptKeySchedule(made.key.data(), context.encryptSchedule);
    std::uint8_t d2[kDigestBytes];
    const int result = EncryptBody(context, input, output, inputPath, attributes, times, body, d2);
    return result == kEncryptFileDone ? WriteLockTrailer(context, output, d2) : result;
}

[[nodiscard]] int WriteLockedFile(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                                  const std::u16string& inputPath, const std::u16string& outputPath,
                                  const char* keyText, Body body) {
    File input;
    if (input.Open(inputPath, "rb") != FileResult::Ok) {
        return kEncryptFileInputNotOpened;
    }
    File output;
    if (output.Open(outputPath, "wb") != FileResult::Ok) {
        return kEncryptFileOutputNotCreated;
    }
    int result = kEncryptFileDone;
    {
        const std::int64_t plainSize = input.Size();
        platform::DirectWriter writer(
            output, detail::LockedFileLength(static_cast<std::uint64_t>(std::max<std::int64_t>(plainSize, 0))));
        result = LockBody(context, times, attributes, inputPath, input, writer, keyText, body);
        if (result == kEncryptFileDone && !writer.Finish()) {
            result = kEncryptFileWriteShort;
        }
    }
    // Only read from; its close cannot lose data.
    (void)input.Close();
    const int closed = detail::CloseWritten(output);
    if (result == kEncryptFileCancelled) {
        // A partial locked output holds no plain data.
        (void)platform::DeletePlainFile(outputPath);
        EncryptCancelFlag.store(false);
        return kEncryptFileCancelled;
    }
    if (result != kEncryptFileDone) {
        return result;
    }
    if (body == Body::Whitened) {
        context.whitenChunksDone.store(0, std::memory_order_relaxed);
    }
    return closed == detail::kCodeDone ? kEncryptFileDone : kEncryptFileWriteShort;
}

// Reads the plain digest stored after the body; d1Matches tells whether it equals the digest of what was
// decrypted.
template <typename Source>
[[nodiscard]] int VerifyPlainDigest(Source& locked, LockRuleDigest& d1Digest, bool& d1Matches) {
    std::uint8_t d1[kDigestBytes];
    if (locked.Read(d1, kDigestBytes) != kDigestBytes) {
        return kDecryptFileReadFailed;
    }
    std::uint8_t digest[kDigestBytes];
    d1Digest.Finish(digest);
    d1Matches = std::memcmp(digest, d1, kDigestBytes) == 0;
    return kDecryptFileDone;
}

// Leaves d1Matches false unless the plain digest after the body was read and equals the digest
// of the (still whitened) data as it was decrypted.
template <typename Source, typename Sink>
[[nodiscard]] int DecryptBody(CipherContext& context, Source& locked, Sink& output, std::uint64_t plainSize, bool large,
                              Body body, bool& d1Matches) {
    d1Matches = false;
    const std::int64_t length = locked.Size();
    if (length < 0 || !locked.Seek(static_cast<std::int64_t>(kLockHeaderBytes), SeekOrigin::Begin)) {
        return kDecryptFileReadFailed;
    }
    const std::int64_t overhead = static_cast<std::int64_t>(kLockedFileOverhead);
    context.decBlocksTotal.store(length >= overhead ? (length - overhead) / static_cast<std::int64_t>(kBlock) : 0,
                                 std::memory_order_relaxed);
    context.decBlocksDone.store(0, std::memory_order_relaxed);
    std::uint8_t r1[kRandomBlockBytes];
    if (locked.Read(r1, sizeof r1) != sizeof r1) {
        return kDecryptFileReadFailed;
    }
    std::uint64_t blocks = 0;
    if (!detail::BodyFitsLayout(length, plainSize, blocks)) {
        return kDecryptFileReadFailed;
    }
    if (body == Body::Whitened) {
        context.whitenChunksTotal.store(
            static_cast<std::int64_t>((plainSize + kWhitenChunkBytes - 1) / kWhitenChunkBytes),
            std::memory_order_relaxed);
        context.whitenChunksDone.store(0, std::memory_order_relaxed);
    }
    // 1 to 16, as the layout check guarantees.
    const std::size_t lastBlockBytes = blocks == 0 ? 0 : static_cast<std::size_t>(plainSize - (blocks - 1) * kBlock);

    LockRuleDigest d1Digest(large);
    std::uint8_t chain[kBlock];
    std::memcpy(chain, r1, kBlock);
    detail::BodyThreads threads(detail::BodyThreads::HelpersFor(blocks * kBlock));
    const std::size_t batchBytes =
        threads.shares() == 1 ? kChunkBytes : threads.shares() * detail::BodyThreads::kShareBytes;
    PlainRoom room(output, blocks * kBlock, batchBytes);
    std::uint64_t left = blocks;
    while (left > 0) {
        std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(left * kBlock, batchBytes));
        std::uint8_t* const data = room.Take(bytes);
        if (data == nullptr) {
            return kDecryptFileWriteShort;
        }
        const std::size_t count = bytes / kBlock;
        if (locked.Read(data, bytes) != bytes) {
            return kDecryptFileReadFailed;
        }
        left -= count;
        const bool last = left == 0;
        const std::size_t keep = last ? bytes - kBlock + lastBlockBytes : bytes;
        // The digest is of the whitened data: while it takes bytes, un-whitening waits for it.
        const bool digestFirst = d1Digest.Takes();
        const std::size_t unWhitenNow = body == Body::Whitened && !digestFirst ? keep : 0;
        if (detail::DecryptShared(threads, data, count, chain, context.decryptSchedule, unWhitenNow) != kBlockDone) {
            return kDecryptFileBlockRefused;
        }
        // The last block is not counted; the cancel after it is DecryptFile's own check.
        context.decBlocksDone.fetch_add(static_cast<std::int64_t>(last ? count - 1 : count), std::memory_order_relaxed);
        if (!last && DecryptCancelFlag.load(std::memory_order_relaxed)) {
            return kBodyStopped;
        }
        if (digestFirst) {
            d1Digest.Feed(data, keep);
        }
        if (body == Body::Whitened) {
            if (digestFirst) {
                detail::UnWhitenShared(threads, data, keep);
            }
            context.whitenChunksDone.fetch_add(static_cast<std::int64_t>(keep / kWhitenChunkBytes),
                                               std::memory_order_relaxed);
        }
        if (!room.Put(data, keep)) {
            return kDecryptFileWriteShort;
        }
    }
    return VerifyPlainDigest(locked, d1Digest, d1Matches);
}

// What an unlock reports for the header reader's result; kDecryptFileDone to go on.
[[nodiscard]] int HeaderVerdict(int read) {
    switch (read) {
    case kReadLockHeaderDone:
        return kDecryptFileDone;
    case kReadLockHeaderBadTag:
        return kDecryptFileNotLocked;
    case kReadLockHeaderNewerVersion:
        return kDecryptFileNewerVersion;
    default:
        return kDecryptFileReadFailed;
    }
}

// What a decrypted body comes to, a cancel (its flag cleared) first; a body that failed leaves data
// that cannot be trusted, whatever its digest says. Anything but kDecryptFileDone drops the output.
[[nodiscard]] int BodyVerdict(int result, bool d1Matches) {
    if (result == kBodyStopped || DecryptCancelFlag.load()) {
        DecryptCancelFlag.store(false);
        return kDecryptFileCancelled;
    }
    return d1Matches && result == kDecryptFileDone ? kDecryptFileDone : kDecryptFileDigestMismatch;
}

// How the output of a verified decryption ends: a work copy for UnWhiten keeps its owner-write
// bit, a plain file gets the header's attributes whole and keeps its data when times fail.
[[nodiscard]] int ReadLockedFile(CipherContext& context, const std::u16string& lockedPath,
                                 const std::u16string& outputPath, const char* keyText, bool keep, Body body,
                                 PlainOutputUse use) {
    const std::u16string output = outputPath;
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    {
        File locked;
        if (locked.Open(lockedPath, "rb") != FileResult::Ok) {
            return kDecryptFileReadFailed;
        }
        const int header = HeaderVerdict(ReadLockHeader(times, attributes, largeFlag, plainSize, std::move(locked)));
        if (header != kDecryptFileDone) {
            return header;
        }
    }
    const ScopedKey made(keyText);
    if (DecryptCancelFlag.exchange(false)) {
        return kDecryptFileCancelled;
    }

    File locked;
    if (locked.Open(lockedPath, "rb") != FileResult::Ok) {
        return kDecryptFileNotReopened;
    }
    File plain;
    if (plain.Open(output, "wb", platform::FileShare::Read, platform::FileCreation::Private) != FileResult::Ok) {
        return kDecryptFileOutputNotCreated;
    }
    MakeDecryptKeySchedule(made.key.data(), context.decryptSchedule);
    bool d1Matches = false;
    int result = kDecryptFileDone;
    {
        // Expecting nothing keeps an output that is read again in the page cache.
        platform::DirectWriter writer(plain, use == PlainOutputUse::Result ? plainSize : 0);
        result = DecryptBody(context, locked, writer, plainSize, IsLargeFlagSet(largeFlag), body, d1Matches);
        if (result == kDecryptFileDone && !writer.Finish()) {
            result = kDecryptFileWriteShort;
        }
    }
    // Only read from; its close cannot lose data.
    (void)locked.Close();
    if (detail::CloseWritten(plain) != detail::kCodeDone && result == kDecryptFileDone) {
        result = kDecryptFileWriteShort;
    }
    if (const int verdict = BodyVerdict(result, d1Matches); verdict != kDecryptFileDone) {
        DropPlainFile(output);
        return verdict;
    }
    if (!keep) {
        DropPlainFile(output);
        return kDecryptFileVerifiedOnly;
    }
    const bool timesSet = detail::ApplyHeaderTimes(output, times);
    if (body == Body::Whitened) {
        // Attributes are no content; a failure leaves the file whole and writable.
        (void)platform::SetFileAttributes(output, attributes);
        context.whitenChunksDone.store(0, std::memory_order_relaxed);
        return kDecryptFileDone;
    }
    // Attributes are no content; a failure leaves the file whole and writable.
    (void)platform::SetFileAttributes(output, attributes & ~platform::kFileAttributeReadOnly);
    return timesSet ? kDecryptFileDone : kDecryptFileTimesNotSet;
}

void WipeAndClear(std::vector<std::uint8_t>& bytes) {
    detail::Wipe(bytes.data(), bytes.size());
    bytes.clear();
}

[[nodiscard]] int ReadLockedBytes(CipherContext& context, std::span<const std::uint8_t> locked,
                                  std::vector<std::uint8_t>& plain, const char* keyText, Body body) {
    WipeAndClear(plain);
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    const int header = HeaderVerdict(ReadLockHeader(times, attributes, largeFlag, plainSize, locked));
    if (header != kDecryptFileDone) {
        return header;
    }
    const ScopedKey made(keyText);
    if (DecryptCancelFlag.exchange(false)) {
        return kDecryptFileCancelled;
    }
    MakeDecryptKeySchedule(made.key.data(), context.decryptSchedule);
    // The plain data never outgrows the locked bytes: no reallocation leaves a copy of it behind.
    plain.reserve(locked.size());
    platform::MemoryReader input(locked);
    platform::MemoryWriter output(plain);
    bool d1Matches = false;
    const int result = DecryptBody(context, input, output, plainSize, IsLargeFlagSet(largeFlag), body, d1Matches);
    if (const int verdict = BodyVerdict(result, d1Matches); verdict != kDecryptFileDone) {
        WipeAndClear(plain);
        return verdict;
    }
    if (body == Body::Whitened) {
        context.whitenChunksDone.store(0, std::memory_order_relaxed);
    }
    return kDecryptFileDone;
}

} // namespace

namespace detail {

bool BodyFitsLayout(std::int64_t lockedLength, std::uint64_t plainSize, std::uint64_t& blocks) {
    if (lockedLength < static_cast<std::int64_t>(kLockedFileOverhead)) {
        return false;
    }
    const auto bodyBytes = static_cast<std::uint64_t>(lockedLength) - kLockedFileOverhead;
    if (bodyBytes % kBlock != 0) {
        return false;
    }
    blocks = bodyBytes / kBlock;
    if (blocks == 0) {
        return plainSize == 0;
    }
    return plainSize > (blocks - 1) * kBlock && plainSize <= bodyBytes;
}

std::uint64_t LockedFileLength(std::uint64_t plainSize) {
    return kLockedFileOverhead + (plainSize + kBlock - 1) / kBlock * kBlock;
}

} // namespace detail

// The body of a locked file as a source of whitened data, decrypted as it is read (shared among
// BodyThreads), with the plain digest taken on the way.
class LockedFileRelock::Source {
public:
    explicit Source(CipherContext& context) : context_(context) {}

    [[nodiscard]] int Open(const std::u16string& lockedPath, const char* keyText) {
        {
            File locked;
            if (locked.Open(lockedPath, "rb") != FileResult::Ok) {
                return kDecryptFileReadFailed;
            }
            const int header =
                HeaderVerdict(ReadLockHeader(times_, attributes_, largeFlag_, plainSize_, std::move(locked)));
            if (header != kDecryptFileDone) {
                return header;
            }
        }
        const ScopedKey made(keyText);
        if (DecryptCancelFlag.exchange(false)) {
            return kDecryptFileCancelled;
        }
        if (locked_.Open(lockedPath, "rb") != FileResult::Ok) {
            return kDecryptFileNotReopened;
        }
        MakeDecryptKeySchedule(made.key.data(), context_.decryptSchedule);
        if (!detail::BodyFitsLayout(locked_.Size(), plainSize_, blocks_)) {
            return kDecryptFileDigestMismatch;
        }
        context_.decBlocksTotal.store(static_cast<std::int64_t>(blocks_), std::memory_order_relaxed);
        threads_ = std::make_unique<detail::BodyThreads>(detail::BodyThreads::HelpersFor(blocks_ * kBlock));
        return Verify();
    }

    [[nodiscard]] std::int64_t Size() const { return static_cast<std::int64_t>(plainSize_); }

    // Back to the body's first byte: the only place a lock's body is read from.
    [[nodiscard]] bool Seek(std::int64_t offset, SeekOrigin origin) {
        std::uint8_t r1[kRandomBlockBytes];
        if (offset != 0 || origin != SeekOrigin::Begin ||
            !locked_.Seek(static_cast<std::int64_t>(kLockHeaderBytes), SeekOrigin::Begin) ||
            locked_.Read(r1, sizeof r1) != sizeof r1) {
            return false;
        }
        std::memcpy(chain_, r1, kBlock);
        digest_ = LockRuleDigest(IsLargeFlagSet(largeFlag_));
        blocksLeft_ = blocks_;
        context_.decBlocksDone.store(0, std::memory_order_relaxed);
        return true;
    }

    // `bytes` of whitened data, the whole blocks they end in decrypted in place (data has room for
    // them); 0 when they cannot be had or a Cancel came.
    [[nodiscard]] std::size_t Read(std::uint8_t* data, std::size_t bytes) {
        const std::size_t whole = detail::RoundUpToBlocks(bytes);
        const std::size_t count = whole / kBlock;
        if (count > blocksLeft_ || locked_.Read(data, whole) != whole ||
            detail::DecryptShared(*threads_, data, count, chain_, context_.decryptSchedule, 0) != kBlockDone) {
            return 0;
        }
        blocksLeft_ -= count;
        digest_.Feed(data, bytes);
        context_.decBlocksDone.fetch_add(static_cast<std::int64_t>(count), std::memory_order_relaxed);
        if (DecryptCancelFlag.load(std::memory_order_relaxed)) {
            cancelled_ = true;
            return 0;
        }
        return bytes;
    }

    // After the whole body was read: it still digests to what Open checked.
    [[nodiscard]] bool Unchanged() {
        std::uint8_t digest[kDigestBytes];
        digest_.Finish(digest);
        return std::memcmp(digest, verified_, kDigestBytes) == 0;
    }

    [[nodiscard]] bool cancelled() const { return cancelled_; }

private:
    // The part of the body that the plain digest covers (all of a small one), against that digest.
    [[nodiscard]] int Verify() {
        const std::uint64_t covered = IsLargeFlagSet(largeFlag_) ? kLargeFileThreshold : plainSize_;
        const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(covered, plainSize_));
        std::vector<std::uint8_t> head(detail::RoundUpToBlocks(bytes));
        WipeOnExit wipeHead(head.data(), head.size());
        std::uint8_t stored[kDigestBytes];
        if (!Seek(0, SeekOrigin::Begin) || Read(head.data(), bytes) != bytes) {
            return cancelled_ ? BodyVerdict(kBodyStopped, false) : kDecryptFileDigestMismatch;
        }
        if (!locked_.Seek(static_cast<std::int64_t>(kLockBodyOffset + blocks_ * kBlock), SeekOrigin::Begin) ||
            locked_.Read(stored, sizeof stored) != sizeof stored) {
            return kDecryptFileDigestMismatch;
        }
        digest_.Finish(verified_);
        return std::memcmp(verified_, stored, kDigestBytes) == 0 ? kDecryptFileDone : kDecryptFileDigestMismatch;
    }

    CipherContext& context_;
    File locked_;
    HeaderTimes times_;
    std::uint32_t attributes_ = 0;
    std::uint32_t largeFlag_ = 0;
    std::uint64_t plainSize_ = 0;
    std::uint64_t blocks_ = 0;
    std::uint64_t blocksLeft_ = 0;
    std::unique_ptr<detail::BodyThreads> threads_;
    std::uint8_t chain_[kBlock]{};
    LockRuleDigest digest_{false};
    std::uint8_t verified_[kDigestBytes]{};
    bool cancelled_ = false;
};

LockedFileRelock::LockedFileRelock(CipherContext& context) : context_(context) {}

LockedFileRelock::~LockedFileRelock() = default;

int LockedFileRelock::Open(const std::u16string& lockedPath, const char* keyText, bool keep) {
    source_ = std::make_unique<Source>(context_);
    const int opened = source_->Open(lockedPath, keyText);
    if (opened != kDecryptFileDone) {
        source_.reset();
        return opened;
    }
    return keep ? kDecryptFileDone : kDecryptFileVerifiedOnly;
}

void LockedFileRelock::Close() {
    source_.reset();
}

int LockedFileRelock::LockAgain(const HeaderTimes& times, std::uint32_t attributes, const std::u16string& namePath,
                                const std::u16string& outputPath, const char* keyText) {
    if (!source_) {
        return kEncryptFileInputNotOpened;
    }
    File output;
    if (output.Open(outputPath, "wb") != FileResult::Ok) {
        return kEncryptFileOutputNotCreated;
    }
    int result = kEncryptFileDone;
    {
        platform::DirectWriter writer(output, detail::LockedFileLength(static_cast<std::uint64_t>(source_->Size())));
        result = LockBody(context_, times, attributes, namePath, *source_, writer, keyText, Body::AsIs);
        if (result == kEncryptFileDone && !writer.Finish()) {
            result = kEncryptFileWriteShort;
        }
    }
    const int closed = detail::CloseWritten(output);
    if (result == kEncryptFileCancelled || source_->cancelled()) {
        // A partial locked output holds no plain data.
        (void)platform::DeletePlainFile(outputPath);
        EncryptCancelFlag.store(false);
        DecryptCancelFlag.store(false);
        return kEncryptFileCancelled;
    }
    if (result == kEncryptFileDone && !source_->Unchanged()) {
        result = kEncryptFileReadFailed;
    }
    if (result != kEncryptFileDone) {
        return result;
    }
    return closed == detail::kCodeDone ? kEncryptFileDone : kEncryptFileWriteShort;
}

int EncryptFile(CipherContext& context, const std::u16string& headerSourcePath, const std::u16string& inputPath,
                const std::u16string& outputPath, const char* keyText) {
    HeaderTimes times;
    if (!detail::ReadSourceTimes(headerSourcePath, times)) {
        return kEncryptFileSourceTimesUnreadable;
    }
    const std::uint32_t attributes = platform::GetFileAttributes(headerSourcePath);
    if (attributes == platform::kInvalidFileAttributes) {
        return kEncryptFileSourceTimesUnreadable;
    }
    return EncryptFileWithHeader(context, times, attributes, inputPath, outputPath, keyText);
}

int EncryptFileWithHeader(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                          const std::u16string& inputPath, const std::u16string& outputPath, const char* keyText) {
    return WriteLockedFile(context, times, attributes, inputPath, outputPath, keyText, Body::AsIs);
}

int LockPlainFile(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                  const std::u16string& plainPath, const std::u16string& outputPath, const char* keyText) {
    return WriteLockedFile(context, times, attributes, plainPath, outputPath, keyText, Body::Whitened);
}

int DecryptFile(CipherContext& context, const std::u16string& lockedPath, const std::u16string& outputPath,
                const char* keyText, bool keep) {
    // Its output is a work copy that the change of group reads again.
    return ReadLockedFile(context, lockedPath, outputPath, keyText, keep, Body::AsIs, PlainOutputUse::ReadAgain);
}

int UnlockToPlainFile(CipherContext& context, const std::u16string& lockedPath, const std::u16string& outputPath,
                      const char* keyText, bool keep, PlainOutputUse use) {
    return ReadLockedFile(context, lockedPath, outputPath, keyText, keep, Body::Whitened, use);
}

int LockPlainBytes(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                   const std::u16string& plainName, std::span<const std::uint8_t> plain,
                   std::vector<std::uint8_t>& locked, const char* keyText) {
    locked.clear();
    locked.reserve(plain.size() + kLockedFileOverhead + kBlock);
    platform::MemoryReader input(plain);
    platform::MemoryWriter output(locked);
    const int result = LockBody(context, times, attributes, plainName, input, output, keyText, Body::Whitened);
    if (result != kEncryptFileDone) {
        // Locked bytes hold no plain data.
        locked.clear();
        if (result == kEncryptFileCancelled) {
            EncryptCancelFlag.store(false);
        }
        return result;
    }
    context.whitenChunksDone.store(0, std::memory_order_relaxed);
    return kEncryptFileDone;
}

int DecryptBytes(CipherContext& context, std::span<const std::uint8_t> locked, std::vector<std::uint8_t>& plain,
                 const char* keyText) {
    return ReadLockedBytes(context, locked, plain, keyText, Body::AsIs);
}

int UnlockToPlainBytes(CipherContext& context, std::span<const std::uint8_t> locked, std::vector<std::uint8_t>& plain,
                       const char* keyText) {
    return ReadLockedBytes(context, locked, plain, keyText, Body::Whitened);
}

int TestKeyOnFile(CipherContext& context, const std::u16string& lockedPath, const char* keyText) {
    KeyCheck check;
    const int read = ReadKeyCheck(lockedPath, check);
    if (read != kKeyCheckRead) {
        return read == kKeyCheckNotOpened ? kTestKeyOnFileDoesNotOpen : kTestKeyOnFileReadFailed;
    }
    return TestKeyOnCheck(context, check, keyText);
}

} // namespace kestrum::core
