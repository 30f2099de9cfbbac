#include "update/msiexec/desktop_integration.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/fs/delete_helpers.h"
#include "platform/dir_listing.h"
#include "platform/file_below.h"
#include "platform/text.h"
#include "update/common/run_program.h"

namespace kestrum::update {

namespace {

constexpr int kToolTimeoutMs = 60 * 1000;

void RunTool(const std::u16string& name, std::vector<std::u16string> arguments, std::vector<std::u16string>& problems) {
    const std::u16string path = FindOnPath(name);
    constexpr std::u16string_view kConsequence = u"; the file associations may not work until it is run";
    if (path.empty()) {
        problems.push_back(name + u" was not found" + std::u16string(kConsequence));
        return;
    }
    arguments.insert(arguments.begin(), path);
    const ProgramRun run = RunProgram(arguments, kToolTimeoutMs);
    if (!run.started || run.exitCode != 0) {
        problems.push_back(name + u" failed" + std::u16string(kConsequence));
    }
}

// Whether the folder holds an entry whose name ends so; a folder that cannot be listed holds none.
bool HoldsEntry(const std::u16string& folder, std::u16string_view ending) {
    std::vector<platform::DirEntry> entries;
    return platform::ListDirectory(folder, entries) == platform::FileResult::Ok &&
           std::any_of(entries.begin(), entries.end(),
                       [&](const platform::DirEntry& entry) { return entry.name.ends_with(ending); });
}

// The program as the first word of Exec: quoted only where the path needs it, since tools that look for the
// program of an entry (xdg-mime) take the first word as it stands. Inside quotes '"', '`', '$' and '\' take a
// backslash, and every backslash is doubled again by the entry's string rules.
std::string ExecWord(const std::string& path) {
    if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) {
        return path;
    }
    std::string word = "\"";
    for (char c : path) {
        if (c == '\\') {
            word += "\\\\\\\\";
        } else if (c == '"' || c == '`' || c == '$') {
            word += "\\\\";
            word += c;
        } else {
            word += c;
        }
    }
    return word + "\"";
}

} // namespace

std::u16string FindOnPath(const std::u16string& name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') {
            continue; // a relative PATH entry depends on where the installer happens to run
        }
        const std::string candidate = folder + "/" + platform::ToUtf8(name);
        if (::access(candidate.c_str(), X_OK) == 0) {
            return platform::FromUtf8(candidate);
        }
    }
    return {};
}

void RefreshDesktopDatabases(const std::u16string& dataHome, std::vector<std::u16string>& problems) {
    RunTool(u"update-mime-database", {dataHome + u"/mime"}, problems);
    RunTool(u"update-desktop-database", {dataHome + u"/applications"}, problems);
}

void RefreshAfterRemoval(const std::u16string& dataHome, const std::vector<std::u16string>& made,
                         std::vector<std::u16string>& problems) {
    const auto madeHere = [&](const std::u16string& folder) {
        return std::find(made.begin(), made.end(), folder) != made.end();
    };
    // Everything in the MIME folder but packages/ is made from packages/.
    const std::u16string mime = dataHome + u"/mime";
    if (madeHere(mime) && !HoldsEntry(mime + u"/packages", u"")) {
        if (core::DeleteFolderTree(mime) != core::kFolderTreeDeleted) {
            problems.push_back(u"cannot remove " + mime);
        }
    } else if (platform::ItemKind(mime)) {
        RunTool(u"update-mime-database", {mime}, problems);
    }
    const std::u16string applications = dataHome + u"/applications";
    if (madeHere(applications) && !HoldsEntry(applications, u".desktop")) {
        const auto deleted = platform::DeleteFileBelow(dataHome, u"applications/mimeinfo.cache");
        if (deleted != platform::FileResult::Ok && deleted != platform::FileResult::NotFound) {
            problems.push_back(u"cannot remove " + applications + u"/mimeinfo.cache");
        }
    } else if (platform::ItemKind(applications)) {
        RunTool(u"update-desktop-database", {applications}, problems);
    }
}

void SetDefaultApplications(const std::vector<DefaultApplication>& defaults, std::vector<std::u16string>& problems) {
    for (const auto& entry : defaults) {
        RunTool(u"xdg-mime", {u"default", entry.desktopEntry, entry.mimeType}, problems);
    }
}

std::string ExpandDesktopEntry(std::string text, const std::u16string& binFolder) {
    // The program's name runs to the next blank or line end: kestrum, kestrum_target.
    constexpr std::string_view kMarker = "@BINDIR@/";
    for (std::size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at)) {
        const std::size_t nameStart = at + kMarker.size();
        const std::size_t nameEnd = std::min(text.find_first_of(" \t\r\n", nameStart), text.size());
        const std::string word =
            ExecWord(platform::ToUtf8(binFolder) + "/" + text.substr(nameStart, nameEnd - nameStart));
        text.replace(at, nameEnd - at, word);
        at += word.size();
    }
    return text;
}

} // namespace kestrum::update
