// For the fuzz entry points of readers that take paths: one private folder per process (0700,
// made by mkdtemp, in memory where the machine allows), removed at exit, with the input written to a file in it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/text.h"

namespace kestrum::test {

class FuzzScratch {
public:
    static FuzzScratch& Get() {
        static FuzzScratch scratch;
        return scratch;
    }

    std::u16string PathOf(const char* name) const { return platform::FromUtf8((folder_ / name).string()); }

    std::u16string Write(const char* name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return PathOf(name);
    }

    // Removes every file an input left, so that no run sees the previous one's outputs.
    void Clear() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }

    ~FuzzScratch() {
        std::error_code ignored;
        Clear();
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    FuzzScratch() {
        // A memory-backed folder where there is one: an execution should never wait for a disk.
        std::error_code ignored;
        const char* base = std::getenv("TMPDIR");
        const std::string folder = std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm"
                                   : base != nullptr && *base != 0                    ? base
                                                                                      : "/tmp";
        std::string pattern = folder + "/kestrum-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
    }

    std::filesystem::path folder_;
};

} // namespace kestrum::test
