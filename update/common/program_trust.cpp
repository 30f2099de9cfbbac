/*
 * Resolves a program path with realpath and gives it back only when the resolved file is a regular
 * executable file owned by this user or root with no group or other write bit. Every folder from
 * its parent up to "/" must pass the same owner test and either be closed to writing by others or
 * carry the sticky bit.
 */
#include "update/common/program_trust.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/text.h"

namespace kestrum::update {

namespace {

bool OwnedByUsOrRoot(const struct stat& info) {
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

bool OthersCanWrite(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool ClosedFolder(const std::string& folder) {
    // lstat does not follow a final link, so a link counts as no folder.
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && OwnedByUsOrRoot(info) &&
           (!OthersCanWrite(info) || (info.st_mode & S_ISVTX) != 0);
}

} // namespace

std::u16string TrustedProgramPath(const std::u16string& program) {
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(platform::ToUtf8(program).c_str(), nullptr),
                                                            &::free);
    if (!resolved) {
        return {};
    }
    const std::string path(resolved.get());
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !OwnedByUsOrRoot(info) || OthersCanWrite(info) ||
        ::access(path.c_str(), X_OK) != 0) {
        return {};
    }
    // For "/opt/k/bin/tool" the loop checks "/opt/k/bin", "/opt/k" and "/opt". It stops at the
    // slash at index 0, so the root is checked after the loop.
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (!ClosedFolder(path.substr(0, slash))) {
            return {};
        }
    }
    return ClosedFolder("/") ? platform::FromUtf8(path) : std::u16string();
}

} // namespace kestrum::update
