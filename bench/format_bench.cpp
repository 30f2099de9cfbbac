// Throughput of locking and unlocking a 256 MiB file in one pass (LockPlainFile, UnlockToPlainFile)
// and through a whitened work copy (PreWhiten + EncryptFile, DecryptFile + UnWhiten), with the files in a private
// folder under $TMPDIR (or /tmp) that is removed afterwards. KESTRUM_BENCH_INPUT names a file to copy in instead, to
// compare with other tools on the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/format/whitening.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrum::core;
using kestrum::platform::File;

// 256 MiB (268,435,456 bytes), written as 256 chunks of 1 MiB; it is also the size that throughput
// is counted on unless KESTRUM_BENCH_INPUT names a file.
constexpr std::int64_t kFileBytes = 256ll * 1024 * 1024;
// The same group id is passed to EncryptFile and DecryptFile, so every unlock here opens what the
// lock wrote.
constexpr const char* kGroupId = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";

// Holds plain.bin and every output of the benchmarks in one private folder. It is built on the
// first call to Folder() and removed with all its contents when the static is destroyed at exit.
class BenchFolder {
public:
    BenchFolder() {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp.
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/kestrum-bench-XXXXXX";
        // mkdtemp replaces the XXXXXX in place in the string's own buffer. Without a folder no
        // benchmark can run, so a failure aborts.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        // The copied file's own size replaces kFileBytes, so the reported throughput matches the
        // data. The throwing fs::copy_file and fs::file_size overloads end the run on a missing
        // input.
        if (const char* input = std::getenv("KESTRUM_BENCH_INPUT"); input != nullptr && *input != 0) {
            fs::copy_file(input, folder_ / "plain.bin");
            bytes_ = static_cast<std::int64_t>(fs::file_size(folder_ / "plain.bin"));
            return;
        }
        std::ofstream out(folder_ / "plain.bin", std::ios::binary);
        std::vector<char> chunk(1 << 20);
        // A fixed linear congruential sequence starting at 1 (x = x * 1664525 + 1013904223 mod
        // 2^32, top byte kept) makes the same file on every run.
        std::uint32_t x = 1;
        // Only whole 1 MiB chunks are written, so the size comes out exactly kFileBytes because it
        // is a multiple of the chunk.
        for (std::int64_t written = 0; written < kFileBytes; written += static_cast<std::int64_t>(chunk.size())) {
            for (char& c : chunk) {
                x = x * 1664525u + 1013904223u;
                c = static_cast<char>(x >> 24);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    ~BenchFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // The format functions take UTF-16 paths, so each name in the folder is converted here.
    std::u16string Path(const char* name) const { return kestrum::platform::FromUtf8((folder_ / name).string()); }
    std::int64_t Bytes() const { return bytes_; }

private:
    fs::path folder_;
    std::int64_t bytes_ = kFileBytes;
};

// A function-local static, so plain.bin is made once, on the first call. Every benchmark calls
// this before its timed loop, so that cost is never timed.
BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

File OpenForReading(const std::u16string& path) {
    File file;
    // A failed open gives a closed file, whose reads fail in the measured code.
    (void)file.Open(path, "rb");
    return file;
}

// A lock in two steps. PreWhiten writes the work copy plain.bin.wht from plain.bin, then
// EncryptFile writes plain.kvt from it. Through ||, EncryptFile is skipped once PreWhiten fails.
void Lock(CipherContext& context, benchmark::State& state) {
    const BenchFolder& folder = Folder();
    if (PreWhiten(context, folder.Path("plain.bin.wht"), OpenForReading(folder.Path("plain.bin"))) != kPreWhitenDone ||
        EncryptFile(context, folder.Path("plain.bin"), folder.Path("plain.bin.wht"), folder.Path("plain.kvt"),
                    kGroupId) != kEncryptFileDone) {
        state.SkipWithError("lock failed");
    }
}

// Each iteration repeats both steps over the same outputs, and each counts the whole plain size
// once.
void BM_Lock(benchmark::State& state) {
    CipherContext context;
    for (auto _ : state) {
        Lock(context, state);
    }
    state.SetBytesProcessed(state.iterations() * Folder().Bytes());
}

void BM_Unlock(benchmark::State& state) {
    CipherContext context;
    // Made once before the timed loop, so plain.kvt exists to unlock and its lock is not counted.
    Lock(context, state);
    const BenchFolder& folder = Folder();
    for (auto _ : state) {
        HeaderTimes times;
        std::uint32_t attributes = 0;
        // Three steps, in order. The header's times and attributes are read first because UnWhiten
        // needs them to restore plain data from unlocked.tmp into restored.bin. Through ||, each
        // step runs only when the one before it succeeded.
        if (ReadHeaderTimes(times, attributes, OpenForReading(folder.Path("plain.kvt"))) != kReadHeaderTimesDone ||
            DecryptFile(context, folder.Path("plain.kvt"), folder.Path("unlocked.tmp"), kGroupId, true) !=
                kDecryptFileDone ||
            UnWhiten(context, folder.Path("restored.bin"), times, attributes,
                     OpenForReading(folder.Path("unlocked.tmp"))) != kUnWhitenDone) {
            state.SkipWithError("unlock failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * Folder().Bytes());
}

// LockPlainFile goes straight from plain.bin to plain.kvt with empty header times and no
// attributes. Set beside BM_Lock, it shows what the work copy costs.
void BM_LockOnePass(benchmark::State& state) {
    CipherContext context;
    const BenchFolder& folder = Folder();
    for (auto _ : state) {
        if (LockPlainFile(context, HeaderTimes{}, 0, folder.Path("plain.bin"), folder.Path("plain.kvt"), kGroupId) !=
            kEncryptFileDone) {
            state.SkipWithError("lock failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * Folder().Bytes());
}

void BM_UnlockOnePass(benchmark::State& state) {
    CipherContext context;
    // plain.kvt is made by the two-step Lock, and UnlockToPlainFile then writes restored.bin in
    // one pass.
    Lock(context, state);
    const BenchFolder& folder = Folder();
    for (auto _ : state) {
        if (UnlockToPlainFile(context, folder.Path("plain.kvt"), folder.Path("restored.bin"), kGroupId, true) !=
            kDecryptFileDone) {
            state.SkipWithError("unlock failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * Folder().Bytes());
}

// Wall time, because disk waits dominate and CPU time would miss them. A fixed three iterations,
// since each one moves the whole file.
BENCHMARK(BM_LockOnePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UnlockOnePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Lock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Unlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
