// A private, empty user account for one test: HOME and the XDG folders point into a temporary
// folder that is removed again, so no test ever touches the real home.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kestrum::test {

class FreshUser {
public:
    FreshUser();
    ~FreshUser();
    FreshUser(const FreshUser&) = delete;
    FreshUser& operator=(const FreshUser&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path configHome() const { return home() / ".config"; }
    std::filesystem::path dataHome() const { return home() / ".local/share"; }
    std::filesystem::path runtimeDir() const { return root_ / "run"; }
    std::filesystem::path tmpDir() const { return root_ / "tmp"; }
    std::filesystem::path desktop() const { return home() / "Desktop"; }

    // Sets a variable for the lifetime of this user; the previous value comes back afterwards.
    void setEnv(const std::string& name, const std::optional<std::string>& value);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

class FreshUserTest : public ::testing::Test {
protected:
    FreshUser user;
};

} // namespace kestrum::test
