/*
 * Decides from /proc whether a process runs one of this program's own executables. ReadPeerProgram
 * reads the process's exe link. When the kernel refuses it because the entry belongs to root, it
 * falls back to the short name in comm. ReadOwnPlaces supplies the places to compare with, taking
 * the build tree only when its whole folder chain is private, and IsOurProgram matches the one
 * against the other.
 */
#include "ui/window_bus/peer_program.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/text.h"

namespace kestrum::ui {

namespace {

// The kernel keeps 15 bytes of a process's name.
constexpr std::size_t kNameBytes = 15;
// These are compared cut to kNameBytes, as comm holds them, so the longer names match by their
// first 15 bytes.
constexpr std::array<std::string_view, 6> kProgramNames = {"kestrum",        "kestrum_target",  "KestrumUpdateTool",
                                                           "KestrumUpdates", "kestrum-msiexec", "kestrum-shellhost"};

std::filesystem::path ProcFile(pid_t pid, const char* name) {
    return std::filesystem::path("/proc") / std::to_string(pid) / name;
}

bool IsHiddenByUndumpable(pid_t pid) {
    struct stat entry {};
    // The kernel gives an undumpable process's entries to root; for root itself nothing is hidden.
    return geteuid() != 0 && stat(ProcFile(pid, "").c_str(), &entry) == 0 && entry.st_uid == 0;
}

// lstat keeps a symbolic link from passing as a folder. A folder the group or others may write
// counts only when root owns it and its sticky bit is set.
bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat entry {};
    if (lstat(folder.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) {
        return false;
    }
    if (entry.st_uid != 0 && entry.st_uid != geteuid()) {
        return false;
    }
    const bool othersWrite = (entry.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersWrite || (entry.st_uid == 0 && (entry.st_mode & S_ISVTX) != 0);
}

// Walks from the folder up to the root, which is its own parent, so the loop ends there; any
// folder failing on the way refuses the whole chain.
bool IsPrivateChain(const std::filesystem::path& folder) {
    for (std::filesystem::path at = folder;; at = at.parent_path()) {
        if (!IsPrivateFolder(at)) {
            return false;
        }
        if (at == at.root_path()) {
            return true;
        }
    }
}

// Compares whole path components, not characters: folder /a/b holds /a/b/c/x but not /a/bc/x.
bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    const auto [mismatch, unused] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    (void)unused;
    return mismatch == folder.end();
}

} // namespace

PeerProgram ReadPeerProgram(pid_t pid) {
    std::error_code error;
    PeerProgram program;
    program.exe = std::filesystem::read_symlink(ProcFile(pid, "exe"), error);
    if (!error) {
        return program;
    }
    // An empty exe marks a file that was not shown. An error other than a permission refusal, such
    // as a process that has gone, leaves both fields empty, and IsOurProgram then says no.
    program.exe.clear();
    if ((error == std::errc::permission_denied || error == std::errc::operation_not_permitted) &&
        IsHiddenByUndumpable(pid)) {
        std::ifstream comm(ProcFile(pid, "comm"));
        // getline drops the newline that ends comm.
        std::getline(comm, program.hiddenName);
    }
    return program;
}

OwnPlaces ReadOwnPlaces(const std::filesystem::path& buildTree) {
    OwnPlaces own;
    own.folder = platform::ToUtf8(platform::ProgramFolder());
    std::error_code error;
    // canonical resolves links and fails for a tree that does not exist, which leaves buildTree
    // empty.
    const std::filesystem::path tree = std::filesystem::canonical(buildTree, error);
    if (!error && IsPrivateChain(tree)) {
        own.buildTree = tree;
    }
    return own;
}

bool IsOurProgram(const PeerProgram& program, const OwnPlaces& own) {
    if (program.exe.empty()) {
        for (const std::string_view name : kProgramNames) {
            if (!program.hiddenName.empty() && program.hiddenName == name.substr(0, kNameBytes)) {
                return true;
            }
        }
        return false;
    }
    // A relative path, or one the kernel has marked as deleted, is refused before any place is
    // compared.
    if (!program.exe.is_absolute() || program.exe.string().ends_with(" (deleted)")) {
        return false;
    }
    return (!own.folder.empty() && program.exe.parent_path() == own.folder) || IsInside(program.exe, own.buildTree);
}

} // namespace kestrum::ui
