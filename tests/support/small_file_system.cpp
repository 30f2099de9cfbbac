#include "tests/support/small_file_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kestrum::test {

namespace {

// A test that may mount holds CAP_SYS_ADMIN as an ambient capability, which every program it starts would
// inherit: drop it from the ambient set before main, so that the programs under test run as the plain user
// they serve while this process keeps the capability for its own mounts.
[[maybe_unused]] const bool ambientCapabilitiesCleared =
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0;

} // namespace

bool MountsAreExpected() {
    const char* expected = std::getenv("KESTRUM_EXPECT_MOUNTS");
    return expected != nullptr && std::string_view(expected) == "1";
}

SmallFileSystem::SmallFileSystem(std::filesystem::path at, std::size_t bytes) : at_(std::move(at)) {
    std::error_code error;
    std::filesystem::create_directories(at_, error);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        whyNot_ = std::string("mount over ") + at_.string() + ": " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        // Lazily, so that a file a failed test left open does not keep it.
        ::umount2(at_.c_str(), MNT_DETACH);
    }
}

bool SmallFileSystem::Fill() {
    const int fd = ::open((at_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::vector<char> chunk(4096, 'f');
    // Down to single bytes, so that not even a part of a block is left.
    for (std::size_t size = chunk.size(); size > 0; size /= 2) {
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
    struct statvfs space {};
    return ::statvfs(at_.c_str(), &space) == 0 && space.f_bavail == 0;
}

bool SmallFileSystem::MakeReadOnly() {
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace kestrum::test
