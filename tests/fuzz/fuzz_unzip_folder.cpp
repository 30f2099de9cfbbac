// Fuzz entry point for UnzipFolder: the input is unpacked as an archive into a scratch target, and
// nothing may appear, change or vanish outside that target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include <unistd.h>

#include "core/archive/folder_archiver.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// Larger inputs add nothing but inflated bulk on disk.
constexpr std::size_t kMaxInput = 64 * 1024;

// Read-only files and folders are made removable first.
void RemoveTree(const fs::path& target) {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(target, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (!it->is_symlink()) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(target, ignored);
}

struct Scratch {
    fs::path root;
    fs::path archive;
    fs::path parent;
    fs::path target;
    fs::path outsideFile;
    fs::path siblingFile;
};

// Made once per process and kept to its end, when an exit handler removes it.
const Scratch& MakeScratch() {
    static const Scratch* scratch = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kestrum-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        auto* made = new Scratch;
        Scratch& s = *made;
        s.root = pattern;
        s.archive = s.root / "input.zip";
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

std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Below(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "outside the target: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const Scratch& s = MakeScratch();
    {
        std::ofstream out(s.archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    kestrum::core::FolderArchiver archiver;
    // Any outcome will do; what it leaves on disk is what is checked.
    (void)archiver.UnzipFolder(kestrum::platform::FromUtf8(s.archive.string()),
                               kestrum::platform::FromUtf8(s.target.string()));

    const std::set<fs::path> expected = {s.archive, s.parent, s.outsideFile, s.siblingFile};
    for (auto it = fs::recursive_directory_iterator(s.root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (path == s.target || Below(path, s.target)) {
            if (it->is_symlink()) {
                Fail("a link was made: " + path.string());
            }
            continue;
        }
        if (!expected.contains(path)) {
            Fail(path.string());
        }
    }
    if (Content(s.outsideFile) != "outside" || Content(s.siblingFile) != "sibling") {
        Fail("a file beside the target changed");
    }
    RemoveTree(s.target);
    return 0;
}
