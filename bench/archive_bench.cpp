// Throughput of ZipFolder and UnzipFolder on 2,000 small files and on one 256 MiB file.
// KESTRUM_BENCH_DIR=<folder> keeps the trees and archives there, so that other tools can be timed
// on the same input; otherwise everything lives in a temporary folder removed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "core/archive/folder_archiver.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// The 2,000 files are spread round-robin over 20 folders: file i goes into folder i % 20, so file
// 45 lands in folder5.
constexpr int kSmallFiles = 2000;
constexpr int kSmallFolders = 20;
// 256 << 20 bytes, that is 256 MiB, written as 256 chunks of 1 MiB.
constexpr std::uint64_t kLargeSize = 256ull << 20;

// Word-like text from a large vocabulary, with roughly the redundancy of ordinary documents.
class TextSource {
public:
    // Appends words until out reaches size, then cuts it to exactly size, possibly mid-word. Each
    // word takes one Next() value. r % 4 + 1 gives one to four syllables, and syllable i takes
    // bits 8+5i to 12+5i as an index into the 32 entries. A word ends a sentence when the top four
    // bits are zero, about one word in sixteen.
    void Fill(std::string& out, std::size_t size) {
        static const char* const kSyllables[] = {"ka",  "ki",  "ku", "ke", "ko", "sa", "shi", "su", "se", "so", "ta",
                                                 "chi", "tsu", "te", "to", "na", "ni", "nu",  "ne", "no", "ha", "hi",
                                                 "fu",  "he",  "ho", "ma", "mi", "mu", "me",  "mo", "ra", "ri"};
        out.clear();
        while (out.size() < size) {
            const std::uint64_t r = Next();
            const int syllables = 1 + static_cast<int>(r % 4);
            for (int i = 0; i < syllables; ++i) {
                out += kSyllables[(r >> (8 + 5 * i)) & 31];
            }
            out += (r >> 60) == 0 ? ".\n" : " ";
        }
        out.resize(size);
    }

private:
    // A 64-bit linear congruential step that wraps modulo 2^64, with an xor-shift folding high
    // bits into the output. The fixed starting state makes every run produce the same text.
    std::uint64_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ ^ (state_ >> 29);
    }
    std::uint64_t state_ = 0x4b657374;
};

// Built once on first use through Trees(). It holds the working root, whether the root is kept,
// the two input trees, and the total bytes of the small tree.
struct Setup {
    fs::path root;
    bool keep = false;
    fs::path small, large;
    std::uint64_t smallBytes = 0;

    Setup() {
        // A non-empty KESTRUM_BENCH_DIR is used as given and created if needed. Otherwise mkdtemp
        // makes a new folder from the XXXXXX pattern, and a failure throws.
        if (const char* dir = std::getenv("KESTRUM_BENCH_DIR"); dir != nullptr && *dir != '\0') {
            root = dir;
            keep = true;
            fs::create_directories(root);
        } else {
            std::string pattern = (fs::temp_directory_path() / "kestrum-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("mkdtemp");
            }
            root = pattern;
        }
        // ZipFolder makes its work folder under the data home; keep it away from the real one.
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        small = root / "trees" / "small";
        large = root / "trees" / "large";
        MakeTrees();
    }
    // Removes the whole root, archives and output included, only when it is a temporary folder.
    // Errors are ignored here.
    ~Setup() {
        if (!keep) {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }

    void MakeTrees() {
        TextSource text;
        std::string chunk;
        // The small tree is rebuilt from scratch on every setup. Because the text seed is fixed, a
        // kept folder receives the same files again.
        fs::remove_all(small);
        for (int i = 0; i < kSmallFiles; ++i) {
            const fs::path folder = small / ("folder" + std::to_string(i % kSmallFolders));
            fs::create_directories(folder);
            // Sizes run from 512 to 16,383 bytes. For example, file 1 is 512 + 7,919 = 8,431 bytes
            // and file 3 is 512 + 23,757 % 15,872 = 8,397 bytes.
            text.Fill(chunk, 512 + (static_cast<std::size_t>(i) * 7919) % 15872);
            std::ofstream(folder / ("file" + std::to_string(i) + ".txt"), std::ios::binary) << chunk;
            smallBytes += chunk.size();
        }
        const fs::path big = large / "large.bin";
        // The large file is written only when it is missing or has the wrong size, so a kept
        // folder reuses it.
        if (!fs::exists(big) || fs::file_size(big) != kLargeSize) {
            fs::create_directories(large);
            std::ofstream out(big, std::ios::binary | std::ios::trunc);
            for (std::uint64_t written = 0; written < kLargeSize; written += chunk.size()) {
                text.Fill(chunk, 1 << 20);
                out << chunk;
            }
        }
    }
};

// A function-local static, so the trees are made when the first benchmark runs and removed at
// program exit.
Setup& Trees() {
    static Setup setup;
    return setup;
}

// The narrow path string is converted from UTF-8 into the UTF-16 form that ZipFolder and
// UnzipFolder take.
std::u16string U16(const fs::path& path) {
    return kestrum::platform::FromUtf8(path.string());
}

// Each iteration zips the tree afresh with a new archiver onto the same archive path. Throughput
// is counted against the input bytes, not the archive size. archive_MB reports the size of the
// last archive in decimal megabytes.
void Zip(benchmark::State& state, const fs::path& tree, std::uint64_t bytes, const char* archiveName) {
    const fs::path archive = Trees().root / archiveName;
    for (auto _ : state) {
        kestrum::core::FolderArchiver archiver;
        if (archiver.ZipFolder(U16(tree), U16(archive)) != kestrum::core::kZipFolderDone) {
            state.SkipWithError("ZipFolder failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}

void Unzip(benchmark::State& state, const fs::path& tree, std::uint64_t bytes, const char* archiveName) {
    const fs::path archive = Trees().root / archiveName;
    {
        kestrum::core::FolderArchiver archiver;
        if (archiver.ZipFolder(U16(tree), U16(archive)) != kestrum::core::kZipFolderDone) {
            state.SkipWithError("ZipFolder failed");
            return;
        }
    }
    const fs::path target = Trees().root / "out" / tree.filename();
    for (auto _ : state) {
        // Removing the previous output is untimed, so every timed UnzipFolder starts with no
        // target folder present.
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        kestrum::core::FolderArchiver archiver;
        if (archiver.UnzipFolder(U16(archive), U16(target)) != kestrum::core::kUnzipFolderDone) {
            state.SkipWithError("UnzipFolder failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ZipSmallFiles(benchmark::State& state) {
    Zip(state, Trees().small, Trees().smallBytes, "small.zip");
}
void BM_UnzipSmallFiles(benchmark::State& state) {
    Unzip(state, Trees().small, Trees().smallBytes, "small.zip");
}
void BM_ZipLargeFile(benchmark::State& state) {
    Zip(state, Trees().large, kLargeSize, "large.zip");
}
void BM_UnzipLargeFile(benchmark::State& state) {
    Unzip(state, Trees().large, kLargeSize, "large.zip");
}

// Fixed iteration counts keep the run short. UseRealTime reports wall-clock time, which includes
// time spent waiting on the file system.
BENCHMARK(BM_ZipSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UnzipSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZipLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UnzipLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
