/*
 * Interposes the C library's flush, rename and delete calls in the test program itself. Each
 * wrapper looks up the real function once with dlsym(RTLD_NEXT) and calls it. It appends an event
 * only when the call returned 0 and a SyncRecorder is armed. Events go into one process-wide
 * vector under a mutex. The constructor clears that vector before arming, so each recorder sees
 * only calls made in its own lifetime. events(), Find and ExpectPlacedDurably work on copies taken
 * under the lock.
 */
#include "tests/support/sync_recorder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>

namespace kestrum::test {

namespace {

// Read without the mutex on every intercepted call, so it is atomic: calls from other threads see
// arming and disarming.
std::atomic<bool> armed{false};
std::mutex eventsMutex;
std::vector<SyncEvent> recorded;

// Resolves a descriptor through its /proc/self/fd link. readlink adds no terminating null, so n
// gives the length; a failed read yields an empty path.
std::string PathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A name relative to a folder descriptor, as the call's path.
std::string PathAt(int dirFd, const char* name) {
    // Null, absolute names and AT_FDCWD pass through as given. A relative name under AT_FDCWD
    // therefore stays relative and matches only the form the caller used.
    if (name == nullptr || name[0] == '/' || dirFd == AT_FDCWD) {
        return name == nullptr ? std::string() : std::string(name);
    }
    return PathOfDescriptor(dirFd) + '/' + name;
}

void Record(SyncEvent event) {
    if (armed) {
        std::lock_guard lock(eventsMutex);
        recorded.push_back(std::move(event));
    }
}

// RTLD_NEXT finds the next definition after this program's own, so each wrapper forwards to the C
// library's call instead of calling itself.
template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The call's own result, recorded when it succeeded.
int Passed(int result, SyncEvent event) {
    // A failed call returns -1 and is not recorded, so every event is a change that took effect.
    if (result == 0) {
        Record(std::move(event));
    }
    return result;
}

} // namespace

SyncRecorder::SyncRecorder() {
    {
        std::lock_guard lock(eventsMutex);
        recorded.clear();
    }
    armed = true;
}

SyncRecorder::~SyncRecorder() {
    armed = false;
}

std::vector<SyncEvent> SyncRecorder::events() const {
    std::lock_guard lock(eventsMutex);
    return recorded;
}

int SyncRecorder::Find(SyncEvent::Kind kind, const std::string& path, int from) const {
    const std::vector<SyncEvent> all = events();
    for (int i = from; i < static_cast<int>(all.size()); ++i) {
        if (all[static_cast<std::size_t>(i)].kind == kind && all[static_cast<std::size_t>(i)].path == path) {
            return i;
        }
    }
    return -1;
}

void SyncRecorder::ExpectPlacedDurably(const std::string& placed, bool isFile) const {
    const std::vector<SyncEvent> all = events();
    // On failure ASSERT_GE returns from this function, so all[renamed] is never read with -1.
    const int renamed = Find(SyncEvent::Rename, placed);
    ASSERT_GE(renamed, 0) << placed;
    if (isFile) {
        // For a file, the flush must name the path it was renamed from. For example, events [Flush
        // a.tmp, Rename a.tmp to a, Flush dir] give flushed 0 and renamed 1.
        const int flushed = Find(SyncEvent::Flush, all[static_cast<std::size_t>(renamed)].from);
        EXPECT_GE(flushed, 0) << placed;
        EXPECT_LT(flushed, renamed) << placed;
    }
    const std::string folder = std::filesystem::path(placed).parent_path().string();
    // The search starts at the rename's index and the result must be greater, so only a folder
    // flush made after the rename counts.
    EXPECT_GT(Find(SyncEvent::Flush, folder, renamed), renamed) << placed;
}

} // namespace kestrum::test

using kestrum::test::Next;
using kestrum::test::Passed;
using kestrum::test::PathAt;
using kestrum::test::PathOfDescriptor;
using kestrum::test::SyncEvent;

// The program's own definitions come before the C library's: every caller in the process reaches these.
extern "C" {

int fsync(int fd) {
    // The static local is initialised once, on first use, so dlsym runs once per wrapper.
    static const auto next = Next<int (*)(int)>("fsync");
    return Passed(next(fd), {SyncEvent::Flush, PathOfDescriptor(fd), {}});
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    return Passed(next(fd), {SyncEvent::Flush, PathOfDescriptor(fd), {}});
}

// syncfs flushes the whole file system but is recorded under the path its descriptor was opened
// with.
int syncfs(int fd) {
    static const auto next = Next<int (*)(int)>("syncfs");
    return Passed(next(fd), {SyncEvent::Flush, PathOfDescriptor(fd), {}});
}

int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    // Plain rename resolves both paths against the current folder, hence AT_FDCWD on both sides.
    return Passed(next(from, to), {SyncEvent::Rename, PathAt(AT_FDCWD, to), PathAt(AT_FDCWD, from)});
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Passed(next(fromDir, from, toDir, to), {SyncEvent::Rename, PathAt(toDir, to), PathAt(fromDir, from)});
}

// flags are passed on unchanged and not recorded, so a swap made with renameat2 logs like a plain
// rename.
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return Passed(next(fromDir, from, toDir, to, flags), {SyncEvent::Rename, PathAt(toDir, to), PathAt(fromDir, from)});
}

int unlink(const char* path) {
    static const auto next = Next<int (*)(const char*)>("unlink");
    return Passed(next(path), {SyncEvent::Delete, PathAt(AT_FDCWD, path), {}});
}

// unlinkat with AT_REMOVEDIR removes a folder; like rmdir, it records a Delete.
int unlinkat(int dirFd, const char* path, int flags) {
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    return Passed(next(dirFd, path, flags), {SyncEvent::Delete, PathAt(dirFd, path), {}});
}

int rmdir(const char* path) {
    static const auto next = Next<int (*)(const char*)>("rmdir");
    return Passed(next(path), {SyncEvent::Delete, PathAt(AT_FDCWD, path), {}});
}
}
