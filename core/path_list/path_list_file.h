// Path-list files: the temporary lists of item paths that the starters of Kestrum write and hand over
// after "/file", in UTF-16LE with CR LF after every line, and the reader that takes them in.
//
// The one contract between the programs: a starter writes its list only with WritePathListFile and
// starts Kestrum with PathListArguments, so that the list path is its own argv element after "/file".
// Kestrum reads every list named there, but deletes only a plain file (not a link) of the writers' name
// form (prefix, six letters or digits, ".tmp") in its private temporary folder; a list made any other
// way is read and left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::core {

// Name prefixes of the two writers: the context-menu extension writes quoted lines and hands its list to
// the lock command, the drop target writes the paths as they stand and hands its list to the drop command.
inline constexpr std::u16string_view kExtensionListPrefix = u"PRM";
inline constexpr std::u16string_view kTargetListPrefix = u"KSW";
inline constexpr std::u16string_view kExtensionListCommand = u"/encrypt";
inline constexpr std::u16string_view kTargetListCommand = u"/drop";

// A list above this size is not read: no selection comes near it.
inline constexpr std::int64_t kMaxPathListFileSize = 16 * 1024 * 1024;

// No system call takes a path of PATH_MAX bytes or more, so a line longer than this names no item: it is kept
// as its first kMaxPathListLineUnits units followed by U+2026, which still names none and stays recognisable
// in a message, while a huge line costs no more than that.
inline constexpr std::size_t kMaxPathListLineUnits = 4096;

enum class PathListDisposal {
    kDeleteOwnList, // delete the file after reading when IsOwnPathListFile says it is a handed-over list
    kKeep,          // read only
};

enum [[nodiscard]] ReadPathListResult : int{
    kPathListRead = 0,
    kPathListCannotOpen = -1, // missing, unreadable, or not a plain file: nothing appended
    kPathListTooLarge = -2,   // above kMaxPathListFileSize: nothing appended
};

// Appends every complete line of the file to pathList, without its trailing run of double quotes and
// its leading double quotes. A file with any zero byte is UTF-16LE, else 8-bit text in the ANSI code
// page. With kDeleteOwnList a handed-over list is deleted whether or not it could be read.
[[nodiscard]] int ReadPathListFile(std::u16string_view path, std::vector<std::u16string>& pathList,
                                   PathListDisposal disposal = PathListDisposal::kDeleteOwnList);

// The bytes of a list file and the reading position in them.
struct PathListCursor {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

// Skips the units below U+0020 before a line, then collects units up to a CR, which ends the line and is
// dropped. 1 a line was read; 0 the end came first (a last line without CR is not taken). In UTF-16 the
// unit U+FFFF ends the file. A line past kMaxPathListLineUnits is cut as said there.
[[nodiscard]] int ReadPathListLine(PathListCursor& file, std::u16string& line, bool utf16);

// A list in the private temporary folder whose name is of the writers' form (prefix, unique part, ".tmp")
// and which is a plain file, not a link: the receiver owns it and deletes it after reading.
[[nodiscard]] bool IsOwnPathListFile(std::u16string_view path);

enum [[nodiscard]] WritePathListResult : int{
    kPathListNotWritten = 0, // nothing left behind: the file, if made, is deleted
    kPathListWritten = 1,    // listPath names the file; an empty selection makes no file and no path
};

// Whether Kestrum gets the path back as that one path: not empty, no CR, LF, NUL or U+FFFF in it (they
// would end the line or split it into other paths), not starting below U+0020 or with a double quote and
// not ending with one (the reader drops those).
[[nodiscard]] bool TravelsInPathList(std::u16string_view path);

// Creates a list in the private temporary folder, named with the prefix (kExtensionListPrefix or
// kTargetListPrefix, which also chooses the line form), and writes one line per path. A path for which
// TravelsInPathList is false makes the whole list fail, as does an unknown prefix.
[[nodiscard]] int WritePathListFile(std::u16string_view prefix, std::span<const std::u16string> paths,
                                    std::u16string& listPath);

// The arguments (after the program) that start Kestrum on a list written with the prefix: the writer's
// command switch, "/file", the list path; empty for an unknown prefix.
[[nodiscard]] std::vector<std::u16string> PathListArguments(std::u16string_view prefix, std::u16string_view listPath);

} // namespace kestrum::core
