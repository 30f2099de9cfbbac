// Records, while armed, the file-system calls that decide what a power cut leaves: every flush of a
// file or a folder, every rename and every delete, with the paths they act on, in the order the
// process made them. The calls are taken over in the test program itself and passed on unchanged,
// so the code under test (and SQLite) runs as it does in a program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrum::test {

struct SyncEvent {
    enum Kind { Flush, Rename, Delete };
    Kind kind;
    // The flushed or deleted item (for a flush of its file system, the item it was named by), or the
    // rename's new name.
    std::string path;
    std::string from; // a rename's old name
    friend bool operator==(const SyncEvent&, const SyncEvent&) = default;
};

class SyncRecorder {
public:
    SyncRecorder();  // starts recording
    ~SyncRecorder(); // stops it
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    std::vector<SyncEvent> events() const;
    // The index of the first event at or after `from` of this kind and path, or -1.
    int Find(SyncEvent::Kind kind, const std::string& path, int from = 0) const;

    // Expects `placed` renamed in with its data flushed before (for a file) and its folder after.
    void ExpectPlacedDurably(const std::string& placed, bool isFile) const;
};

} // namespace kestrum::test
