// A fresh user with a scratch folder and small helpers to make and inspect files for the file tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "platform/text.h"
#include "tests/support/fresh_user.h"

namespace kestrum::platform::test {

class FilesTest : public kestrum::test::FreshUserTest {
protected:
    std::filesystem::path Native(const std::string& name) const { return user.tmpDir() / name; }
    std::u16string Path(const std::string& name) const { return FromUtf8(Native(name).string()); }

    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(Native(name), std::ios::binary) << text;
    }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(Native(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    unsigned Mode(const std::string& name) const {
        struct stat st {};
        ::lstat(Native(name).c_str(), &st);
        return st.st_mode & 07777;
    }
    bool Exists(const std::string& name) const {
        struct stat st {};
        return ::lstat(Native(name).c_str(), &st) == 0;
    }
    // Names in the scratch folder, to prove that nothing was left behind.
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(user.tmpDir()), std::filesystem::directory_iterator()));
    }
};

} // namespace kestrum::platform::test
