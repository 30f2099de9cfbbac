// The list of installed skins, %APPDATA%/Kestrum/ksttgt.gid: an encrypted list file whose lines (text in
// the ANSI code page, CR LF) are the full paths of the skins' copies in %APPDATA%/Kestrum/Target. At most
// five skins are installed; a list that holds more is refused as a whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cipher/cipher_context.h"

namespace kestrum::core {

inline constexpr std::u16string_view kTargetListFileName = u"ksttgt.gid";
inline constexpr std::size_t kMaxInstalledTargets = 5;

[[nodiscard]] std::u16string TargetListPath();
[[nodiscard]] std::u16string TargetListPlainPath();
[[nodiscard]] std::u16string TargetFolder();
// Where the list is kept while it is replaced: Work/ksttgt.gid.
[[nodiscard]] std::u16string TargetListSafetyPath();

enum [[nodiscard]] ReadTargetListResult : int{
    kTargetListRead = 0,
    kTargetListMissing = 1,         // no list file: nothing is installed
    kTargetListUnreadable = -1,     // the path cannot be formed, or the list does not decrypt
    kTargetListTooLong = -2,        // six lines or more
    kTargetLineNotConvertible = -3, // a line is no text of the ANSI code page, or longer than a path
};

// The lines in file order; empty on any result but kTargetListRead.
[[nodiscard]] int ReadTargetList(CipherContext& context, std::vector<std::u16string>& lines);

// The decrypted list's text into its lines: kTargetListRead, kTargetListTooLong or kTargetLineNotConvertible.
[[nodiscard]] int ParseTargetListText(const std::string& text, std::vector<std::u16string>& lines);

enum [[nodiscard]] WriteTargetListResult : int{
    kTargetListWritten = 0,
    kTargetListNotWritten = -1,  // the list could not be replaced; the old list is in place
    kTargetLineNotStorable = -2, // a line is no text of the ANSI code page or too long; nothing changed
};

// Replaces the list; the old one stays as Work/ksttgt.gid until the new one is in place and comes back
// if the replacement fails.
[[nodiscard]] int WriteTargetList(CipherContext& context, const std::vector<std::u16string>& lines);

enum [[nodiscard]] RemoveTargetLineResult : int{
    kTargetLineRemoved = 0,   // also when the path was not listed
    kTargetLineNoList = 1,    // there is no list file
    kTargetLineListKept = -1, // the list could not be read or replaced; it stays as it was
};

// Writes the list with the path as its last line; a WriteTargetListResult.
[[nodiscard]] int AppendTargetLine(CipherContext& context, std::vector<std::u16string> lines,
                                   const std::u16string& path);

// Whether the path is listed (compared without regard to case).
[[nodiscard]] bool FindTargetLine(const std::vector<std::u16string>& lines, std::u16string_view path);

// The lines but the path's (compared without regard to case), in their order.
[[nodiscard]] std::vector<std::u16string> CopyLinesExcept(std::vector<std::u16string> lines, std::u16string_view path);

// Takes the path's line (compared without regard to case) out of the list.
[[nodiscard]] int RemoveTargetLine(CipherContext& context, std::u16string_view path);

// Letters compared without regard to case (beyond ASCII too), as the list's names are.
[[nodiscard]] bool SameTargetName(std::u16string_view a, std::u16string_view b);

// The file name without folder and extension ("C:/x/Blue.tgt" gives "Blue").
[[nodiscard]] std::u16string TargetEntryName(std::u16string_view path);

} // namespace kestrum::core
