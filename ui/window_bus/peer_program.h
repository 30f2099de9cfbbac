// Which program a process of the window bus runs, and whether that program is one of ours: the five programs
// and the helpers and tests built beside them.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace kestrum::ui {

struct PeerProgram {
    // The file the process runs; empty when the kernel does not show it.
    std::filesystem::path exe;
    // The process's own name, read only when its file is hidden because the process is undumpable, as every
    // program of ours makes itself: a user who is not root cannot see which file such a process runs.
    std::string hiddenName;
};

// The places whose programs count as ours.
struct OwnPlaces {
    std::filesystem::path folder;    // this program's own folder
    std::filesystem::path buildTree; // the build tree it was made in; empty when it is not there or not private
};

[[nodiscard]] PeerProgram ReadPeerProgram(pid_t pid);

// This program's folder, and its build tree when that folder and every folder above it is the user's or
// root's and no other user can change it (a folder anyone may write must be root's and sticky).
[[nodiscard]] OwnPlaces ReadOwnPlaces(const std::filesystem::path& buildTree);

// A shown file is ours in our own folder or anywhere below the build tree; a hidden one by a program name
// of ours. A file replaced or removed since the process started (" (deleted)") is not ours.
[[nodiscard]] bool IsOurProgram(const PeerProgram& program, const OwnPlaces& own);

} // namespace kestrum::ui
