// What the fuzz entry points of the unpackers check on disk after each input: the names and kinds in a
// folder, a file's content, that no link was made, and a tree removed again. Plain system calls into
// buffers on the stack, since this runs for every input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/text.h"
#include "tests/core/format/fuzz_scratch.h"
#include "tests/fuzz/private_user.h"

namespace kestrum::test::fuzz {

namespace fs = std::filesystem;

// Read-only files and folders are made removable first.
inline void RemoveTree(const fs::path& target) {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(target, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (!it->is_symlink()) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(target, ignored);
}

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "outside the target: %s\n", what.c_str());
    std::abort();
}

// Opendir or a stream would allocate for each folder and file.
using Listing = std::map<std::string, unsigned char>;

// The names in a folder with their kinds (DT_DIR, DT_LNK, ...), "." and ".." left out.
inline Listing List(const fs::path& folder) {
    Listing names;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return names;
    }
    alignas(dirent64) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat info {};
                type = fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
                       : S_ISLNK(info.st_mode)                                     ? DT_LNK
                       : S_ISDIR(info.st_mode)                                     ? DT_DIR
                                                                                   : DT_REG;
            }
            names.emplace(name, type);
        }
    }
    close(fd);
    return names;
}

inline bool Holds(const fs::path& file, std::string_view expected) {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[64];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    return got >= 0 && std::string_view(buffer, static_cast<std::size_t>(got)) == expected;
}

// Unpacking makes folders and files only, never a link.
inline void CheckNoLinks(const fs::path& folder) {
    for (const auto& [name, type] : List(folder)) {
        if (type == DT_LNK) {
            Fail("a link was made: " + (folder / name).string());
        }
        if (type == DT_DIR) {
            CheckNoLinks(folder / name);
        }
    }
}

struct Scratch {
    fs::path root;
    fs::path parent;
    fs::path target;
    fs::path outsideFile;
    fs::path siblingFile;
};

// A target folder in a box beside a file of its own, with a file outside the box. Made once per process and kept to its
// end, when an exit handler removes it.
inline const Scratch& MakeScratch() {
    static const Scratch* scratch = [] {
        auto* made = new Scratch;
        Scratch& s = *made;
        s.root = kestrum::test::MakeScratchFolder();
        s.parent = s.root / "box";
        s.target = s.parent / "target";
        s.outsideFile = s.root / "outside.txt";
        s.siblingFile = s.parent / "sibling.txt";
        fs::create_directories(s.parent);
        std::ofstream(s.outsideFile) << "outside";
        std::ofstream(s.siblingFile) << "sibling";
        std::atexit([] { RemoveTree(MakeScratch().root); });
        return made;
    }();
    return *scratch;
}

// Fails unless the box holds the target (or nothing, when it was never made) and the sibling file, the
// scratch folder the box and the outside file, and neither file changed; the target is emptied then.
inline void CheckBesideTarget(const Scratch& s) {
    if (List(s.root) != Listing{{"box", DT_DIR}, {"outside.txt", DT_REG}}) {
        Fail("the scratch folder holds something new");
    }
    Listing box = List(s.parent);
    const auto target = box.find("target");
    const bool unpacked = target != box.end();
    if (unpacked) {
        if (target->second != DT_DIR) {
            Fail("the target is no folder");
        }
        CheckNoLinks(s.target);
        box.erase(target);
    }
    if (box != Listing{{"sibling.txt", DT_REG}}) {
        Fail("the target's folder holds something new");
    }
    if (!Holds(s.outsideFile, "outside") || !Holds(s.siblingFile, "sibling")) {
        Fail("a file beside the target changed");
    }
    if (unpacked) {
        RemoveTree(s.target);
    }
}

// Larger inputs add nothing but inflated bulk on disk.
inline constexpr std::size_t kMaxUnpackInput = 64 * 1024;

enum class Target { kMadeByTheUnpacker, kThereBefore };

// One input of an unpacker: `unpack` gets the target folder's path (any outcome will do), and what it
// left beside the target is checked afterwards. Inputs over kMaxUnpackInput are skipped.
template <typename Unpack> int UnpackWatched(std::size_t size, Target target, Unpack unpack) {
    if (size > kMaxUnpackInput) {
        return 0;
    }
    UsePrivateUser();
    const Scratch& s = MakeScratch();
    if (target == Target::kThereBefore) {
        std::filesystem::create_directories(s.target);
    }
    unpack(platform::FromUtf8(s.target.string()));
    CheckBesideTarget(s);
    return 0;
}

} // namespace kestrum::test::fuzz
