/*
 * Builds and manages three text files under the user's data folder: a desktop service menu, a Nemo
 * action and a shell script named after the menu text. Each one runs the host program with the
 * selected items after "--". FileManagerActions only composes the paths and contents;
 * InstallFileManagerActions writes them through WriteAction and removes them all on the first
 * failure, and RemoveFileManagerActions deletes them. Every write and delete goes through the
 * platform's below-folder calls, using a path relative to the data folder.
 */
#include "shellext/file_manager_actions.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/file_below.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/ui_language.h"
#include "shellext/extension_strings.h"

namespace kestrum::shellext {

namespace {

constexpr std::u16string_view kServiceMenu = u"/kio/servicemenus/kestrum730-lock.desktop";
constexpr std::u16string_view kNemoAction = u"/nemo/actions/kestrum730-lock.nemo_action";
constexpr std::u16string_view kScriptsFolder = u"/nautilus/scripts/";

std::string Text(int id, int language) {
    return platform::ToUtf8(ExtensionString(id, language));
}

// Key files read a backslash as the start of an escape.
std::string KeyFileValue(const std::string& text) {
    std::string value;
    // Only backslashes change: a\b becomes a\\b.
    for (const char c : text) {
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return value;
}

// One argument of a desktop entry's Exec line, before the key-file escaping.
std::string DesktopExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

// Single-quotes the argument for the shell, closing and reopening the quote around each
// apostrophe: it's becomes 'it'\''s'.
std::string ShellWord(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Gives the English value under key, then the Japanese value under key[ja].
std::string NameLines(const char* key, int id) {
    return std::string(key) + "=" + Text(id, platform::kLanguageEnglish) + "\n" + key +
           "[ja]=" + Text(id, platform::kLanguageJapanese) + "\n";
}

// The script's file name is the menu text in the given language.
std::u16string ScriptPath(int language) {
    return platform::AppDataFolder() + std::u16string(kScriptsFolder) + ExtensionString(kStringMenuText, language);
}

// The actions' folders below the data folder are gone through by descriptor: a link planted on the way,
// or in the place of an action, never leads the write or the removal elsewhere.
std::u16string_view BelowData(const std::u16string& data, std::u16string_view path) {
    // Every path passed here starts with data and one slash, and both are dropped: data +
    // "/nemo/actions/x" gives "nemo/actions/x".
    return path.substr(data.size() + 1);
}

bool WriteAction(const FileManagerAction& action) {
    const std::u16string data = platform::AppDataFolder();
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(action.text.data()), action.text.size());
    // The service menu and the script get mode 0755, the Nemo action 0644.
    return platform::WriteFileBelow(data, BelowData(data, action.path), bytes, action.executable ? 0755 : 0644) ==
           platform::FileResult::Ok;
}

} // namespace

std::vector<FileManagerAction> FileManagerActions(std::u16string_view hostProgram) {
    const std::string host = platform::ToUtf8(hostProgram);
    // Checked on the UTF-8 bytes: any byte below 0x20 makes the list empty, so nothing is
    // installed.
    if (std::any_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        return {};
    }
    const std::u16string data = platform::AppDataFolder();
    const std::string serviceMenu = "[Desktop Entry]\n"
                                    "Type=Service\n"
                                    "MimeType=all/all;\n"
                                    "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                    "Actions=kestrumLock;\n"
                                    "\n"
                                    "[Desktop Action kestrumLock]\n" +
                                    NameLines("Name", kStringMenuText) +
                                    "Exec=" + KeyFileValue(DesktopExecArgument(host)) + " -- %F\n";
    const std::string nemoAction = "[Nemo Action]\n" + NameLines("Name", kStringMenuText) +
                                   NameLines("Comment", kStringHelpText) + "Exec=" + KeyFileValue(ShellWord(host)) +
                                   " -- %F\n"
                                   "Selection=notnone\n"
                                   "Extensions=any;\n"
                                   "Quote=double\n";
    const std::string script = "#!/bin/sh\n"
                               "exec " +
                               ShellWord(host) + " -- \"$@\"\n";
    return {
        {data + std::u16string(kServiceMenu), serviceMenu, true},
        {data + std::u16string(kNemoAction), nemoAction, false},
        {ScriptPath(platform::UiLanguage()), script, true},
    };
}

bool InstallFileManagerActions(std::u16string_view hostProgram) {
    const auto actions = FileManagerActions(hostProgram);
    if (actions.empty()) {
        return false;
    }
    for (const auto& action : actions) {
        if (!WriteAction(action)) {
            // Removes every action path, whether written or not, before reporting the failure.
            RemoveFileManagerActions();
            return false;
        }
    }
    return true;
}

void RemoveFileManagerActions() {
    const std::u16string data = platform::AppDataFolder();
    for (const auto& path : {data + std::u16string(kServiceMenu), data + std::u16string(kNemoAction),
                             ScriptPath(platform::kLanguageEnglish), ScriptPath(platform::kLanguageJapanese)}) {
        // Uninstall goes on with the other files; a leftover only offers a menu entry.
        (void)platform::DeleteFileBelow(data, BelowData(data, path));
    }
}

} // namespace kestrum::shellext
