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

// A new private folder (0700, made by mkdtemp), memory-backed where the machine has one: an execution
// should never wait for a disk.
inline std::filesystem::path MakeScratchFolder() {
    std::error_code ignored;
    const char* base = std::getenv("TMPDIR");
    const std::string folder = std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm"
                               : base != nullptr && *base != 0                    ? base
                                                                                  : "/tmp";
    std::string pattern = folder + "/kestrum-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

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

    // Points the user's folders (home, XDG data, config and runtime, temp) into the scratch folder, so
    // that readers of the data folder and the hive never reach a real account. Once per process.
    void UseAsUserFolders() const {
        static const bool set = [this] {
            for (const auto& [variable, name] : {std::pair{"HOME", "home"},
                                                 {"XDG_DATA_HOME", "data"},
                                                 {"XDG_CONFIG_HOME", "config"},
                                                 {"XDG_RUNTIME_DIR", "run"},
                                                 {"TMPDIR", "tmp"}}) {
                const std::filesystem::path folder = users_ / name;
                std::filesystem::create_directories(folder);
                std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
                setenv(variable, folder.c_str(), 1);
            }
            return true;
        }();
        (void)set;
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
        std::filesystem::remove_all(users_, ignored);
    }

private:
    FuzzScratch() {
        folder_ = MakeScratchFolder();
        users_ = folder_.string() + "-user";
    }

    std::filesystem::path folder_;
    // Beside the input folder, which Clear empties after every input.
    std::filesystem::path users_;
};

} // namespace kestrum::test
