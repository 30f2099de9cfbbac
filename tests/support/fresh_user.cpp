/*
 * Gives each test a private user: a temporary root with home, config, data, runtime, temp and
 * desktop folders, and the HOME, XDG and TMPDIR variables pointed at them. setEnv saves each
 * variable's first value, so the destructor can restore the environment before deleting the whole
 * root.
 */
#include "tests/support/fresh_user.h"

#include <cstdlib>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrum::test {

namespace {

std::filesystem::path MakeTempRoot() {
    const char* base = std::getenv("KESTRUM_TEST_TMP");
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
    std::string pattern = std::string(base ? base : "/tmp") + "/kestrum-user-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary user folder");
    }
    return pattern;
}

} // namespace

FreshUser::FreshUser() : root_(MakeTempRoot()) {
    for (const auto& dir : {home(), configHome(), dataHome(), runtimeDir(), tmpDir(), desktop()}) {
        std::filesystem::create_directories(dir);
    }
    chmod(runtimeDir().c_str(), 0700);
    setEnv("HOME", home().string());
    setEnv("XDG_CONFIG_HOME", configHome().string());
    setEnv("XDG_DATA_HOME", dataHome().string());
    setEnv("XDG_RUNTIME_DIR", runtimeDir().string());
    setEnv("TMPDIR", tmpDir().string());
    setEnv("XDG_DESKTOP_DIR", std::nullopt);
    setEnv("XDG_CACHE_HOME", std::nullopt);
}

FreshUser::~FreshUser() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::error_code ignored;
    // Tests may leave read-only files and folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped because permissions would follow them to their target.
        if (!it->is_symlink()) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(root_, ignored);
}

void FreshUser::setEnv(const std::string& name, const std::optional<std::string>& value) {
    // Only the first save of a name is kept, so setting it twice still restores the value from
    // before the fixture.
    if (!saved_.contains(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

} // namespace kestrum::test
