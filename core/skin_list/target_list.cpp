/*
 * Keeps the installed-skin list as an encrypted file in the data folder, read and written through
 * a plain file at TargetListPlainPath held by a PlainTwin. Reads decrypt to that plain file, load
 * at most 64 KiB of it, then split the text and convert each line from the ANSI code page. Writes
 * convert every line first, write the plain file, copy the old list to Work, encrypt, and move the
 * copy back if the list file is gone. Names compare with case folding through a C.UTF-8 locale,
 * falling back to ASCII folding, and every lookup and removal goes through SameTargetName.
 */
#include "core/skin_list/target_list.h"

#include <algorithm>
#include <locale.h>
#include <wctype.h>

#include "core/format/list_file.h"
#include "core/format/plain_twin.h"
#include "core/fs/path_append.h"
#include "platform/code_page.h"
#include "platform/file_ops.h"
#include "platform/folders.h"

namespace kestrum::core {

namespace {

using platform::FileResult;

// A line longer than this many bytes is refused when read, and ToAnsi is given it as the limit
// when written.
constexpr std::size_t kMaxLineBytes = 260;
// Five lines of a path each; a larger plain list is no list of ours.
constexpr std::size_t kMaxListBytes = 64 * 1024;

// A missing data folder, or any part that cannot be appended, gives an empty path; callers treat
// empty as failure.
[[nodiscard]] std::u16string DataPath(std::initializer_list<std::u16string_view> parts) {
    std::u16string path = platform::KestrumDataFolder();
    if (path.empty()) {
        return {};
    }
    for (const std::u16string_view part : parts) {
        if (AppendPath(path, part) != kAppendPathDone) {
            return {};
        }
    }
    return path;
}

// Text-mode lines: LF ends a line, a CR before it goes with it; a last line without LF counts.
[[nodiscard]] std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

// As text mode counts them: every LF ends a line, and a last line without one counts too.
[[nodiscard]] std::size_t CountListLines(std::string_view text) {
    // "a\nb" and "a\nb\n" both count 2 and an empty text counts 0, matching SplitLines, so the
    // limit is checked before any split.
    const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

[[nodiscard]] char32_t FoldCase(char16_t unit) {
    // The locale is made once, on first use, and kept for the process; without C.UTF-8 only A-Z
    // fold, so "É" and "é" then differ.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8 != static_cast<locale_t>(nullptr)
               ? static_cast<char32_t>(towlower_l(unit, utf8))
               : static_cast<char32_t>(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit);
}

} // namespace

std::u16string TargetListPath() {
    return DataPath({kTargetListFileName});
}

std::u16string TargetListPlainPath() {
    std::u16string path = TargetListPath();
    if (path.empty()) {
        return {};
    }
    // Swaps the name's last three units for "tmp", so ksttgt.gid gives ksttgt.tmp beside it.
    path.resize(path.size() - std::u16string_view(u"gid").size());
    return path + u"tmp";
}

std::u16string TargetFolder() {
    return DataPath({u"Target"});
}

std::u16string TargetListSafetyPath() {
    return DataPath({u"Work", kTargetListFileName});
}

int ReadTargetList(CipherContext& context, std::vector<std::u16string>& lines) {
    lines.clear();
    const std::u16string listPath = TargetListPath();
    if (listPath.empty()) {
        return kTargetListUnreadable;
    }
    // A missing list is no error: it means nothing is installed, and lines stay empty.
    if (!platform::FileExists(listPath)) {
        return kTargetListMissing;
    }
    PlainTwin twin(TargetListPlainPath());
    std::vector<std::uint8_t> bytes;
    if (DecryptListFile(context, listPath, twin.path()) != kDecryptListFileDone ||
        !ReadPlainFile(twin.path(), bytes, kMaxListBytes)) {
        return kTargetListUnreadable;
    }
    return ParseTargetListText(std::string(bytes.begin(), bytes.end()), lines);
}

int ParseTargetListText(const std::string& text, std::vector<std::u16string>& lines) {
    lines.clear();
    // The count is checked before conversion, so six lines are too long even if a line would also
    // fail to convert.
    if (CountListLines(text) > kMaxInstalledTargets) {
        return kTargetListTooLong;
    }
    const std::vector<std::string> raw = SplitLines(text);
    for (const std::string& line : raw) {
        std::u16string path;
        if (line.size() > kMaxLineBytes || platform::FromAnsi(line, path) != platform::FromCodePageResult::kOk) {
            // One bad line discards the lines already converted.
            lines.clear();
            return kTargetLineNotConvertible;
        }
        lines.push_back(std::move(path));
    }
    return kTargetListRead;
}

int WriteTargetList(CipherContext& context, const std::vector<std::u16string>& lines) {
    const std::u16string listPath = TargetListPath();
    const std::u16string safetyPath = TargetListSafetyPath();
    if (listPath.empty() || safetyPath.empty() || lines.size() > kMaxInstalledTargets) {
        return kTargetListNotWritten;
    }
    std::string text;
    for (const std::u16string& line : lines) {
        std::string bytes;
        const platform::ToCodePageResult converted = platform::ToAnsi(line, '?', bytes, kMaxLineBytes);
        // usedDefault means some character had no ANSI form and would be stored as '?', changing
        // the path, so the line is refused before anything is written.
        if (!converted.converted() || converted.usedDefault) {
            return kTargetLineNotStorable;
        }
        text += bytes + "\r\n";
    }
    // A missing folder shows as a failed write below.
    (void)platform::CreateDirectories(platform::KestrumDataFolder(), 0700);
    PlainTwin twin(TargetListPlainPath());
    if (!WritePlainFile(twin.path(), std::vector<std::uint8_t>(text.begin(), text.end()))) {
        return kTargetListNotWritten;
    }
    // The copy to Work is made only when a list exists; with no old list there is nothing to
    // restore.
    const bool hadList = platform::FileExists(listPath);
    if (hadList) {
        // A missing folder shows as a failed copy below.
        (void)platform::CreateDirectories(DataPath({u"Work"}), 0700);
        // A stale safety copy is replaced by the copy below, which fails if it cannot be.
        (void)platform::DeletePlainFile(safetyPath);
        if (platform::CopyFileTo(listPath, safetyPath, false) != FileResult::Ok) {
            return kTargetListNotWritten;
        }
    }
    const bool written = EncryptListFile(context, twin.path(), listPath) == kEncryptListFileDone;
    // A restore is tried only when the failed encryption left no list file.
    if (!written && hadList && !platform::FileExists(listPath) &&
        platform::MoveFileReplace(safetyPath, listPath) != FileResult::Ok) {
        // The safety copy is the only list left: it stays for the next write to restore from.
        return kTargetListNotWritten;
    }
    // A stale safety copy is replaced by the next write.
    (void)platform::DeletePlainFile(safetyPath);
    // written is false both after a restore and when the failed encryption left a list file in
    // place.
    return written ? kTargetListWritten : kTargetListNotWritten;
}

// `lines` is taken by value, so the caller's list is unchanged whatever the result.
int AppendTargetLine(CipherContext& context, std::vector<std::u16string> lines, const std::u16string& path) {
    lines.push_back(path);
    return WriteTargetList(context, lines);
}

bool FindTargetLine(const std::vector<std::u16string>& lines, std::u16string_view path) {
    return std::any_of(lines.begin(), lines.end(),
                       [path](const std::u16string& line) { return SameTargetName(line, path); });
}

std::vector<std::u16string> CopyLinesExcept(std::vector<std::u16string> lines, std::u16string_view path) {
    std::erase_if(lines, [path](const std::u16string& line) { return SameTargetName(line, path); });
    return lines;
}

int RemoveTargetLine(CipherContext& context, std::u16string_view path) {
    std::vector<std::u16string> lines;
    const int read = ReadTargetList(context, lines);
    if (read == kTargetListMissing) {
        return kTargetLineNoList;
    }
    if (read != kTargetListRead) {
        return kTargetLineListKept;
    }
    const std::size_t listed = lines.size();
    const std::vector<std::u16string> kept = CopyLinesExcept(std::move(lines), path);
    // When no line matched, the list is not rewritten and the result is still kTargetLineRemoved.
    if (kept.size() == listed) {
        return kTargetLineRemoved;
    }
    return WriteTargetList(context, kept) == kTargetListWritten ? kTargetLineRemoved : kTargetLineListKept;
}

bool SameTargetName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

std::u16string TargetEntryName(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u'/');
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    // dot > 0 keeps a name that only starts with a dot whole: ".tgt" stays ".tgt", and "a.b.tgt"
    // gives "a.b".
    if (dot != std::u16string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return std::u16string(name);
}

} // namespace kestrum::core
