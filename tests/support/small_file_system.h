// A small tmpfs of its own mounted over a folder for one test: filled to the last byte it is a full disk,
// remounted read-only a read-only home. Mounting needs CAP_SYS_ADMIN; a test that gets none skips with
// whyNot(), unless KESTRUM_EXPECT_MOUNTS=1 says this run was given it, where it fails.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kestrum::test {

class SmallFileSystem {
public:
    // Makes the folder when missing and mounts over it; what it held is hidden until the end.
    SmallFileSystem(std::filesystem::path at, std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::filesystem::path& path() const { return at_; }

    // Takes every free byte with a filler file; true when the file system is then full.
    bool Fill();
    bool MakeReadOnly();

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string whyNot_;
};

// Whether the run was started to mount (scripts/test's run of the tests labelled +mount).
[[nodiscard]] bool MountsAreExpected();

} // namespace kestrum::test

// Skips the test, with the reason, where the file system could not be mounted (fails where it should have been).
#define KESTRUM_SKIP_UNLESS_MOUNTED(fileSystem)                                                                        \
    if (!(fileSystem).mounted()) {                                                                                     \
        if (::kestrum::test::MountsAreExpected()) {                                                                    \
            FAIL() << "no small file system: " << (fileSystem).whyNot();                                               \
        }                                                                                                              \
        GTEST_SKIP() << "no small file system: " << (fileSystem).whyNot();                                             \
    }
