/*
 * Resolves a desktop-file id to a file and a launchable argument list. ApplicationFolders builds
 * the search list from the XDG variables, and FindDesktopFile tries the id in each folder in that
 * order. ReadDesktopEntry takes Type, Exec and Hidden from the [Desktop Entry] group, and
 * ExpandExec splits the Exec value and puts the file in. The Exec value is unescaped twice: first
 * the string escapes when the file is read, then the argument quoting when it is expanded.
 */
#include "core/tempview/desktop_entry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/folders.h"
#include "platform/text.h"

namespace kestrum::core {

namespace fs = std::filesystem;

namespace {

// A desktop file is a small text; anything far larger is not one.
constexpr std::uintmax_t kMaxDesktopFileBytes = 1 << 20;
// Vendors nest their entries one or two folders deep; deeper trees are not searched.
constexpr int kMaxSubFolderDepth = 3;

// Empty parts are kept, except after a final colon: "/a::/b:" gives "/a", "" and "/b", and
// ApplicationFolders drops the empty one as not absolute.
std::vector<std::string> SplitColons(const char* value) {
    std::vector<std::string> parts;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        parts.emplace_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return parts;
}

// The error_code overload makes a missing or unreadable path read as false instead of throwing.
bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool IsPlainDesktopId(std::string_view id) {
    constexpr std::string_view suffix = ".desktop";
    // Keeps the id a single file name ending in ".desktop" with something before it, so joining it
    // to a folder names an entry directly in that folder; ".desktop" alone and names starting with
    // "." or "-" are refused.
    if (id.size() <= suffix.size() || !id.ends_with(suffix) || id.front() == '.' || id.front() == '-') {
        return false;
    }
    for (const char c : id) {
        if (c == '/' || c == '\0' || c == '\n' || c == '\\') {
            return false;
        }
    }
    return true;
}

// The entry below `folder` whose relative path, with "/" read as "-", is the id.
std::optional<std::string> FindBelow(const fs::path& folder, std::string_view id) {
    std::error_code error;
    // skip_permission_denied and the error_code forms keep an unreadable folder from throwing; the
    // first error ends the search with nothing found.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    const fs::recursive_directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) {
            // Depth is 0 for entries directly in `folder`. A directory at depth 0 or 1 is entered
            // and one at depth 2 is not, so a/b/x.desktop is found as "a-b-x.desktop" but
            // a/b/c/x.desktop is not.
            if (it.depth() + 1 >= kMaxSubFolderDepth) {
                it.disable_recursion_pending();
            }
            continue;
        }
        // Each "/" becomes "-", so vendor/x.desktop and a top-level vendor-x.desktop both match
        // the id "vendor-x.desktop"; FindDesktopFile looks for the direct name first.
        std::string relative = it->path().lexically_relative(folder).string();
        for (char& c : relative) {
            if (c == '/') {
                c = '-';
            }
        }
        if (relative == id && it->is_regular_file(error)) {
            return it->path().string();
        }
    }
    return std::nullopt;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The escapes of string values; an unknown escape is kept whole so that the Exec quoting sees it.
std::string UnescapeString(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        // For example, "a\sb" gives "a b", while "\$" stays "\$" for SplitArguments to read.
        default:
            out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

// One argument of the Exec line once its quoting is undone.
struct RawArgument {
    std::string text;
    bool quoted = false;
    // Some of its text was quoted or escaped: a program such as "sh -c" may read it as code, so no file
    // name may be put into it.
    bool literal = false;
};

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Returns false only for a double quote left open. Inside quotes a backslash escapes only the
// double quote, backtick, dollar and backslash, and is kept otherwise; outside quotes it escapes
// any next character. Example: the file's Exec=sh -c "echo \\$x" is first unescaped to sh -c "echo
// \$x", which then splits into sh, -c and a literal echo $x.
[[nodiscard]] bool SplitArguments(std::string_view exec, std::vector<RawArgument>& arguments) {
    std::size_t i = 0;
    while (true) {
        while (i < exec.size() && IsSeparator(exec[i])) {
            ++i;
        }
        if (i == exec.size()) {
            // Separators up to the end of the text finish the split, so an empty or blank Exec
            // gives no arguments, which ExpandExec turns into an empty command.
            return true;
        }
        RawArgument argument;
        while (i < exec.size() && !IsSeparator(exec[i])) {
            const char c = exec[i++];
            if (c == '"') {
                argument.quoted = true;
                argument.literal = true;
                bool closed = false;
                while (i < exec.size()) {
                    const char q = exec[i++];
                    if (q == '"') {
                        closed = true;
                        break;
                    }
                    if (q == '\\' && i < exec.size() &&
                        (exec[i] == '"' || exec[i] == '`' || exec[i] == '$' || exec[i] == '\\')) {
                        argument.text += exec[i++];
                    } else {
                        argument.text += q;
                    }
                }
                if (!closed) {
                    return false;
                }
            } else if (c == '\\' && i < exec.size()) {
                argument.literal = true;
                argument.text += exec[i++];
            } else {
                argument.text += c;
            }
        }
        // An empty pair of quotes yields an argument with empty text, and it is kept.
        arguments.push_back(std::move(argument));
    }
}

} // namespace

std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; an unset, empty or relative value falls back to the
    // home folder.
    if (dataHome != nullptr && dataHome[0] == '/') {
        folders.push_back(std::string(dataHome) + "/applications");
    } else {
        folders.push_back(platform::ToUtf8(platform::HomeFolder()) + "/.local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS gives the two default folders; a set one replaces them
    // entirely.
    const std::vector<std::string> dirs = dataDirs != nullptr && dataDirs[0] != '\0'
                                              ? SplitColons(dataDirs)
                                              : std::vector<std::string>{"/usr/local/share", "/usr/share"};
    for (const std::string& dir : dirs) {
        if (!dir.empty() && dir.front() == '/') {
            folders.push_back(dir + "/applications");
        }
    }
    return folders;
}

std::optional<std::string> FindDesktopFile(std::string_view desktopId, const std::vector<std::string>& folders) {
    if (!IsPlainDesktopId(desktopId)) {
        return std::nullopt;
    }
    for (const std::string& folder : folders) {
        const fs::path direct = fs::path(folder) / std::string(desktopId);
        if (IsRegularFile(direct)) {
            return direct.string();
        }
        // Only an id with a "-" can stand for a path below the folder, so otherwise the recursive
        // walk is skipped. Each folder is searched directly and then below before the next one is
        // tried, so an earlier folder wins.
        if (desktopId.find('-') != std::string_view::npos) {
            if (std::optional<std::string> found = FindBelow(folder, desktopId)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    // A size that cannot be read, or one over 1 MiB, gives nullopt before any line is read.
    if (error || size > kMaxDesktopFileBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    DesktopEntry entry;
    bool inGroup = false;
    bool seenGroup = false;
    bool haveType = false;
    bool haveExec = false;
    bool haveHidden = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = TrimSpaces(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            // Any other group header ends the [Desktop Entry] group, so keys of groups that follow
            // it are skipped.
            inGroup = text == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inGroup || equals == std::string_view::npos) {
            continue;
        }
        // Keys must match exactly, so a localized key such as Exec[de] is not taken.
        const std::string_view key = TrimSpaces(text.substr(0, equals));
        const std::string_view value = TrimSpaces(text.substr(equals + 1));
        // The first of a repeated key counts.
        if (key == "Type" && !haveType) {
            entry.type = std::string(value);
            haveType = true;
        } else if (key == "Exec" && !haveExec) {
            entry.exec = UnescapeString(value);
            haveExec = true;
        } else if (key == "Hidden" && !haveHidden) {
            // Only the exact text "true" hides the entry; "True" or "1" leave it shown.
            entry.hidden = value == "true";
            haveHidden = true;
        }
    }
    // A file with the group but no Exec key still returns an entry, and its empty exec makes
    // ExpandExec return an empty command.
    if (!seenGroup) {
        return std::nullopt;
    }
    return entry;
}

std::vector<std::string> ExpandExec(std::string_view exec, const std::string& file) {
    std::vector<RawArgument> raw;
    if (!SplitArguments(exec, raw) || raw.empty()) {
        return {};
    }
    std::vector<std::string> arguments;
    bool fileGiven = false;
    for (const RawArgument& argument : raw) {
        std::string expanded;
        bool dropped = false;
        const std::string& text = argument.text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A "%" at the end of an argument has no code after it and is kept as text.
            if (text[i] != '%' || i + 1 == text.size()) {
                expanded += text[i];
                continue;
            }
            const char code = text[++i];
            switch (code) {
            case '%':
                expanded += '%';
                break;
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                // Field codes are not allowed inside quoted arguments; such an entry opens nothing.
                if (argument.literal) {
                    return {};
                }
                expanded += file;
                fileGiven = true;
                break;
            // Other codes, such as %i or %c, expand to nothing.
            default:
                dropped = true;
                break;
            }
        }
        // An argument made only of dropped codes goes. "--icon=%i" keeps "--icon=", and an empty
        // quoted argument stays because nothing was dropped from it.
        if (expanded.empty() && dropped) {
            continue;
        }
        arguments.push_back(std::move(expanded));
    }
    // An empty first argument would name no program, so the whole command is refused.
    if (arguments.empty() || arguments.front().empty()) {
        return {};
    }
    // Example with file /tmp/a.pdf: "viewer --new" gives viewer, --new, /tmp/a.pdf, while "viewer
    // %U --new" gives viewer, /tmp/a.pdf, --new.
    if (!fileGiven) {
        arguments.push_back(file);
    }
    return arguments;
}

} // namespace kestrum::core
