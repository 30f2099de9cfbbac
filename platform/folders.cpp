#include "platform/folders.h"

#include "platform/text.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrum::platform {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The variable's value when it is an absolute path (the XDG rules ignore relative ones), else empty.
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return WithoutTrailingSlashes(value);
}

std::string Home() {
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty()) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return WithoutTrailingSlashes(found->pw_dir);
    }
    return "/";
}

std::string XdgFolder(const char* variable, const char* homeRelative) {
    std::string folder = AbsoluteVariable(variable);
    return folder.empty() ? Home() + homeRelative : folder;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the missing folders of an absolute path; the ones made are private to the user. The folders
// are asked for on every call of the hive, so one that exists costs a single look.
void MakeFolders(const std::string& path) {
    if (IsDirectory(path)) {
        return;
    }
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return;
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

bool EnsurePrivateFolderUtf8(const std::string& path) {
    if (path.empty() || (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)) {
        return false;
    }
    // Checked through a descriptor opened without following a link, so the folder cannot be swapped between
    // the check and the repair.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    if (ok && (info.st_mode & 07777) != 0700) {
        ok = fchmod(fd, 0700) == 0;
    }
    close(fd);
    return ok;
}

// <name> in a folder of Kestrum's own in the user's cache folder.
std::u16string CacheFolder(const char* name) {
    const std::string cache = XdgFolder("XDG_CACHE_HOME", "/.cache");
    MakeFolders(cache);
    const std::string path = cache + "/kestrum/" + name;
    return EnsurePrivateFolderUtf8(cache + "/kestrum") && EnsurePrivateFolderUtf8(path) ? FromUtf8(path)
                                                                                        : std::u16string();
}

// $XDG_RUNTIME_DIR/<runtimeName> when the runtime folder names a folder. Without one, <cacheName> in a folder
// of Kestrum's own in the user's cache folder: a name in the shared temporary folder could be taken first by
// another user.
std::u16string PrivateFolder(const char* runtimeName, const char* cacheName) {
    const std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR");
    if (runtime.empty() || !IsDirectory(runtime)) {
        return CacheFolder(cacheName);
    }
    const std::string path = runtime + "/" + runtimeName;
    return EnsurePrivateFolderUtf8(path) ? FromUtf8(path) : std::u16string();
}

// One value of a user-dirs.dirs line: a double-quoted shell word with backslash escapes, or a bare word.
std::string UnquoteShellValue(std::string_view value) {
    if (value.empty() || value.front() != '"') {
        const auto end = value.find_last_not_of(" \t\r");
        return std::string(value.substr(0, end == std::string_view::npos ? 0 : end + 1));
    }
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '"') {
            return text;
        }
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        text += value[i];
    }
    return {}; // no closing quote: not a value
}

std::string DesktopFromUserDirs(const std::string& home) {
    std::ifstream file(XdgFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    static constexpr std::string_view kName = "XDG_DESKTOP_DIR";
    std::string found;
    for (std::string line; std::getline(file, line);) {
        std::string_view rest = line;
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
        if (!rest.starts_with(kName)) {
            continue;
        }
        rest.remove_prefix(kName.size());
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
        if (!rest.starts_with('=')) {
            continue;
        }
        rest.remove_prefix(1);
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
        const std::string value = UnquoteShellValue(rest);
        // Only "$HOME/..." and absolute paths are valid in this file; a later line overrides an earlier one.
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            found = WithoutTrailingSlashes(home + value.substr(5));
        } else if (value.starts_with('/')) {
            found = WithoutTrailingSlashes(value);
        }
    }
    return found;
}

} // namespace

std::u16string HomeFolder() {
    return FromUtf8(Home());
}

std::u16string AppDataFolder() {
    const std::string folder = XdgFolder("XDG_DATA_HOME", "/.local/share");
    MakeFolders(folder);
    return FromUtf8(folder);
}

std::u16string KestrumDataFolder() {
    return AppDataFolder() + u"/Kestrum";
}

std::u16string ConfigFolder() {
    const std::string folder = XdgFolder("XDG_CONFIG_HOME", "/.config");
    MakeFolders(folder);
    return FromUtf8(folder);
}

std::u16string DesktopFolder() {
    std::string desktop = AbsoluteVariable("XDG_DESKTOP_DIR");
    const std::string home = Home();
    if (desktop.empty()) {
        desktop = DesktopFromUserDirs(home);
    }
    if (desktop.empty()) {
        desktop = home + "/Desktop";
    }
    return FromUtf8(desktop);
}

std::u16string PrivateTempFolder() {
    return PrivateFolder("kestrum-tmp", "tmp");
}

std::u16string DiskTempFolder() {
    return CacheFolder("tmp");
}

std::u16string RuntimeFolder() {
    return PrivateFolder("kestrum", "run");
}

std::u16string ProgramFolder() {
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(length));
            const auto slash = path.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            return FromUtf8(slash == 0 ? "/" : path.substr(0, slash));
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool EnsurePrivateFolder(std::u16string_view path) {
    return EnsurePrivateFolderUtf8(ToUtf8(path));
}

} // namespace kestrum::platform
