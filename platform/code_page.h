// 8-bit code pages as a Windows system locale has them: which ones the user's locale selects, and strict
// conversions between UTF-16 and their bytes (no best-fit mapping, every substitution reported).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::platform {

inline constexpr unsigned kCodePageUtf8 = 65001;

struct CodePages {
    unsigned ansi = 1252;
    unsigned oem = 437;
};

// The pair a Windows system locale of this language would give; localeName is a POSIX locale name such as
// "ja_JP.UTF-8" or "sr_RS@latin". Unknown, empty, "C" and "POSIX" give 1252/437.
CodePages CodePagesForLocale(std::string_view localeName);

// The hive key that holds the pair (DWORD values "ACP" and "OEMCP"), as a machine keeps its system locale's.
inline constexpr std::u16string_view kCodePageKey = u"System\\CurrentControlSet\\Control\\Nls\\CodePage";

// From the first of LC_ALL, LC_CTYPE, LANG that is set and not empty.
CodePages EnvironmentCodePages();

// The user's pair, fixed at first use: read from the hive, where the first program to need it stored
// EnvironmentCodePages(). A terminal with another locale later does not change it, so text stored as
// 8-bit bytes (passwords, names) reads back the same in every program. Without a hive, the environment's.
CodePages SystemCodePages();

// The code pages in force: SystemCodePages() unless a ScopedCodePages is alive.
unsigned AnsiCodePage();
unsigned OemCodePage();
// Threads never choose a locale of their own here, so the thread code page is the ANSI one.
unsigned ThreadCodePage();

// Test seam: fixes the code pages in force for its lifetime, for every thread; nests.
class ScopedCodePages {
public:
    ScopedCodePages(unsigned ansi, unsigned oem);
    ~ScopedCodePages();
    ScopedCodePages(const ScopedCodePages&) = delete;
    ScopedCodePages& operator=(const ScopedCodePages&) = delete;

private:
    bool hadOverride_;
    CodePages previous_;
};

// True for the code pages the converters know: 932, 936, 949, 950, 1250-1254, 437, 737, 850, 852, 857, 866
// and 65001.
bool IsSupportedCodePage(unsigned codePage);

// True when byte starts a two-byte character in a double-byte code page (932, 936, 949, 950).
bool IsLeadByte(unsigned codePage, unsigned char byte);

struct [[nodiscard]] ToCodePageResult {
    // A character had no exact equivalent and was written as the default character.
    bool usedDefault = false;
    // The whole text would need more than maxBytes; out holds the whole characters that fit.
    bool doesNotFit = false;
    // The code page is not one that IsSupportedCodePage accepts; out is empty.
    bool unsupported = false;

    bool converted() const { return !doesNotFit && !unsupported; }
};

// UTF-16 to 8-bit text. A character converts only when its bytes read back as the same character, so
// U+FF0F never becomes '/' and U+00A5 never becomes '\' in 932. Others (unpaired surrogates too) become
// defaultChar. maxBytes bounds the output, terminator not included: a caller with a 32-byte zero-ended
// field passes 31. A double-byte character is never split.
[[nodiscard]] ToCodePageResult ToCodePage(unsigned codePage, std::u16string_view text, char defaultChar,
                                          std::string& out, std::optional<std::size_t> maxBytes = std::nullopt);

enum class [[nodiscard]] FromCodePageResult : int{
    kOk = 0,
    // A byte sequence is not a character of the code page; each such byte is U+FFFD in the output.
    kInvalidSequence = 1,
    kUnsupported = 2,
};

[[nodiscard]] FromCodePageResult FromCodePage(unsigned codePage, std::string_view bytes, std::u16string& out);

// The same through the code pages in force.
[[nodiscard]] ToCodePageResult ToAnsi(std::u16string_view text, char defaultChar, std::string& out,
                                      std::optional<std::size_t> maxBytes = std::nullopt);
[[nodiscard]] FromCodePageResult FromAnsi(std::string_view bytes, std::u16string& out);
[[nodiscard]] ToCodePageResult ToOem(std::u16string_view text, char defaultChar, std::string& out,
                                     std::optional<std::size_t> maxBytes = std::nullopt);
[[nodiscard]] FromCodePageResult FromOem(std::string_view bytes, std::u16string& out);

} // namespace kestrum::platform
