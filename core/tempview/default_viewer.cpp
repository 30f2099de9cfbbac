/*
 * Turns a file path into the command line of its default viewer in four steps: xdg-mime gives the
 * MIME type, xdg-mime gives the default desktop-file id for that type, the id is looked up in the
 * applications folders, and the entry's Exec line is expanded with the path. Any step that fails
 * ends the chain with an empty list.
 */
#include "core/tempview/default_viewer.h"

#include <string_view>

#include "core/tempview/child_process.h"
#include "core/tempview/desktop_entry.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

// The first line of the output without surrounding blanks.
std::string FirstLine(const std::string& output) {
    std::string_view line(output);
    // When there is no newline, find gives npos and substr keeps the whole text; a trailing "\r"
    // is trimmed below, so CRLF output gives the same line.
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return std::string(line);
}

bool LooksLikeMimeType(std::string_view type) {
    const std::size_t slash = type.find('/');
    // Needs a nonempty part on each side of the first slash: "text/plain" passes, while "/plain",
    // "text/" and "plain" fail.
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == type.size()) {
        return false;
    }
    for (const char c : type) {
        if (c <= ' ' || c == ';') {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> QueryFileType(const std::string& file) {
    const CapturedRun run = RunAndCapture({"xdg-mime", "query", "filetype", file});
    if (!run.ran || run.exitCode != 0) {
        return std::nullopt;
    }
    std::string type = FirstLine(run.output);
    // Some helpers add parameters ("text/plain; charset=us-ascii").
    type = type.substr(0, type.find(';'));
    if (!LooksLikeMimeType(type)) {
        return std::nullopt;
    }
    return type;
}

std::optional<std::string> QueryDefaultApplication(const std::string& mimeType) {
    const CapturedRun run = RunAndCapture({"xdg-mime", "query", "default", mimeType});
    if (!run.ran || run.exitCode != 0) {
        return std::nullopt;
    }
    // A list of ids separated by ";" names the preferred one first.
    std::string id = FirstLine(run.output);
    // The id is not checked here; FindDesktopFile refuses any id that is not a plain .desktop
    // name.
    id = id.substr(0, id.find(';'));
    if (id.empty()) {
        return std::nullopt;
    }
    return id;
}

std::vector<std::string> DefaultViewerCommand(const std::u16string& file) {
    const std::string path = platform::ToUtf8(file);
    const std::optional<std::string> type = QueryFileType(path);
    if (!type) {
        return {};
    }
    const std::optional<std::string> id = QueryDefaultApplication(*type);
    if (!id) {
        return {};
    }
    const std::optional<std::string> desktopFile = FindDesktopFile(*id, ApplicationFolders());
    if (!desktopFile) {
        return {};
    }
    const std::optional<DesktopEntry> entry = ReadDesktopEntry(*desktopFile);
    // An entry with no Type key is still accepted; one marked Hidden, or one with any other type,
    // opens nothing.
    if (!entry || entry->hidden || (!entry->type.empty() && entry->type != "Application")) {
        return {};
    }
    return ExpandExec(entry->exec, path);
}

} // namespace kestrum::core
