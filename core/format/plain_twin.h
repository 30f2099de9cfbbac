// The plain twin of an encrypted list file (its ".tmp" beside it): the list in clear while one handler
// reads or writes it, removed when the handler is done on every way out; and the whole-file reads and
// writes the handlers use on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::core {

class PlainTwin {
public:
    // Removes a twin left from before, so the handler starts from nothing.
    explicit PlainTwin(std::u16string path);
    ~PlainTwin();
    PlainTwin(const PlainTwin&) = delete;
    PlainTwin& operator=(const PlainTwin&) = delete;

    [[nodiscard]] const std::u16string& path() const { return path_; }

private:
    void Remove();

    std::u16string path_;
};

// Deletes a file that holds data in clear. When the name cannot go, the file is emptied first and the
// delete tried again, so no plain bytes stay behind under it. A link goes as a link.
void DropPlainFile(const std::u16string& path);

// False on any failure, or when the file holds more than maxBytes.
[[nodiscard]] bool ReadPlainFile(const std::u16string& path, std::vector<std::uint8_t>& bytes,
                                 std::size_t maxBytes = 16 * 1024 * 1024);
// A new private file (0600) holding exactly the bytes.
[[nodiscard]] bool WritePlainFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes);

} // namespace kestrum::core
