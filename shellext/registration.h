// The per-user registration of the handler in the hive's Software\Classes: its class, its library and
// the context-menu entries of files, folders and links, plus the document types of locked items and
// skins; and the file managers' actions that run kestrum-shellhost. A registration that fails part-way
// is taken back whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

namespace kestrum::shellext {

inline constexpr std::u16string_view kClassesKey = u"Software\\Classes";

struct RegistrationEntry {
    std::u16string key;  // below the hive root
    std::u16string name; // empty: the key's default value
    std::u16string data; // a string value

    friend bool operator==(const RegistrationEntry&, const RegistrationEntry&) = default;
};

// The entries in the order they are written, for a library at libraryPath.
std::vector<RegistrationEntry> RegistrationEntries(std::u16string_view libraryPath);

// Creates each entry's key and writes its value in order, then installs the file managers' actions for
// the shell host beside the library. S_OK, or E_UNEXPECTED after a key, a value or an action could not be
// written, with everything of the registration removed again.
platform::com::HRESULT RegisterServer(std::u16string_view libraryPath);

// Removes the file managers' actions and the handler's keys (and the document types while they still name ours), then
// the parents that this leaves empty below Software\Classes. Missing keys are no failure: always S_OK.
platform::com::HRESULT UnregisterServer();

// kestrum-shellhost in the library's folder.
std::u16string ShellHostBeside(std::u16string_view libraryPath);

// The full path of the library (or program) that holds this code.
std::u16string ModulePath();

} // namespace kestrum::shellext
