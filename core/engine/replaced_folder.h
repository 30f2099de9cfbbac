// What a locked folder about to be replaced holds that the folder locked in its place does not: the
// entries of its archive whose names the folder lacks. Read from the archive's central directory at the
// end of the body with the first of the user's groups that opens it; nothing is written.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::core {

enum [[nodiscard]] CountMissingEntriesResult : int{
    kMissingEntriesCounted = 0,
    kMissingEntriesUnknown = -1, // no group opens it, or it or the folder cannot be read as expected
};

[[nodiscard]] int CountEntriesMissingFromFolder(const std::u16string& lockedFolder, const std::u16string& folder,
                                                std::uint64_t& missing);

} // namespace kestrum::core
