/*
 * Takes the product's default-application lines out of the user's mimeapps.list below configHome,
 * deleting the list when the installation made it and only headers, notes and blank lines remain,
 * and otherwise rewriting it only when a line was removed. ForEachLine tracks which section each
 * line lies in, so WithoutDefaults drops matches only in [Default Applications], and
 * HoldsNoAssociation judges what is left.
 */
#include "update/msiexec/default_applications.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/file_below.h"
#include "platform/private_file.h"
#include "platform/text.h"

namespace kestrum::update {

namespace {

constexpr std::size_t kMaxListBytes = 4 * 1024 * 1024;

// Strips a trailing '\r', so CRLF lists compare like LF ones, and blanks or tabs at either end.
std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

// For mimeType "text/x-a" and desktopEntry "k.desktop", both "text/x-a=k.desktop;" and "
// text/x-a=k.desktop" match; "text/x-a=other.desktop;k.desktop;" does not, so a line naming
// several entries stays whole.
bool IsDefaultLine(std::string_view line, const std::vector<DefaultApplication>& defaults) {
    line = Trimmed(line);
    if (line.ends_with(';')) {
        line.remove_suffix(1);
    }
    return std::any_of(defaults.begin(), defaults.end(), [&](const DefaultApplication& entry) {
        return line == platform::ToUtf8(entry.mimeType) + "=" + platform::ToUtf8(entry.desktopEntry);
    });
}

// Calls `each` with every line of the text and whether it lies in a [Default Applications] section.
template <typename Each> void ForEachLine(std::string_view text, Each each) {
    bool inDefaults = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Each line keeps its '\n', so appending the kept lines rebuilds the text byte for byte; a
        // last line without one is taken to the end.
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        const std::string_view content = Trimmed(line.substr(0, line.find('\n')));
        // Every header ends the current section; lines before the first header count as outside
        // it.
        if (content.starts_with('[')) {
            inDefaults = content == "[Default Applications]";
        }
        each(line, content, inDefaults);
    }
}

} // namespace

std::string WithoutDefaults(std::string_view text, const std::vector<DefaultApplication>& defaults) {
    std::string kept;
    ForEachLine(text, [&](std::string_view line, std::string_view content, bool inDefaults) {
        if (!inDefaults || !IsDefaultLine(content, defaults)) {
            kept += line;
        }
    });
    return kept;
}

bool HoldsNoAssociation(std::string_view text) {
    bool none = true;
    ForEachLine(text, [&](std::string_view, std::string_view content, bool) {
        // Empty text holds no association and gives true.
        none = none && (content.empty() || content.starts_with('[') || content.starts_with('#'));
    });
    return none;
}

void RemoveDefaultApplications(const std::u16string& configHome, const std::vector<DefaultApplication>& defaults,
                               bool listWasMade, std::vector<std::u16string>& problems) {
    const std::u16string path = configHome + u"/" + std::u16string(kDefaultApplicationsList);
    std::vector<std::uint8_t> bytes;
    const int read = platform::ReadPrivateFile(path, bytes, kMaxListBytes);
    // A missing list has nothing to remove and is not reported as a problem.
    if (read == platform::kPrivateFileMissing) {
        return;
    }
    if (read != platform::kPrivateFileDone) {
        problems.push_back(path + u" cannot be read, so the product's default applications stay in it");
        return;
    }
    const std::string text(bytes.begin(), bytes.end());
    const std::string kept = WithoutDefaults(text, defaults);
    // A list that existed before the installation stays, even when nothing else is left in it.
    if (listWasMade && HoldsNoAssociation(kept)) {
        if (platform::DeleteFileBelow(configHome, kDefaultApplicationsList) != platform::FileResult::Ok) {
            problems.push_back(u"cannot remove " + path);
        }
        return;
    }
    if (kept == text) {
        return;
    }
    struct stat info {};
    // The rewritten list keeps the permission bits of the existing file, or 0644 when lstat fails.
    const unsigned mode = ::lstat(platform::ToUtf8(path).c_str(), &info) == 0 ? info.st_mode & 0777 : 0644;
    const std::span content(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size());
    if (platform::WriteFileBelow(configHome, kDefaultApplicationsList, content, mode) != platform::FileResult::Ok) {
        problems.push_back(u"cannot write " + path + u", so the product's default applications stay in it");
    }
}

} // namespace kestrum::update
