/*
 * Builds the per-user registry entries of the context-menu handler and writes them in order: the
 * class key with the handler's name, its InprocServer32 key with the library path and apartment
 * threading, the handler key under each of the three item classes, and the default value of each
 * document extension. RegisterServer writes every entry, then installs the file managers' actions
 * for the shell host beside the library; any failure runs UnregisterServer and answers
 * E_UNEXPECTED. UnregisterServer deletes each key and then walks up through the parents it leaves
 * empty, stopping below Software\Classes. ModulePath finds the file that holds this code.
 */
#include "shellext/registration.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/com/guid.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shellext/file_manager_actions.h"
#include "shellext/handler_ids.h"

namespace kestrum::shellext {

namespace com = platform::com;
using platform::RegistryResult;

namespace {

// An extension whose key's default value is set to progId on registration, and is deleted on
// unregistration only while it still holds it.
struct DocumentType {
    std::u16string_view extension;
    std::u16string_view progId;
};

constexpr DocumentType kDocumentTypes[] = {
    {u".kvt", u"kestrum.FileDocument"},
    {u".kvc", u"kestrum.FolderDocument"},
    {u".tgt", u"kestrum.TargetDocument"},
};

// The item classes whose context menu gets the handler: every file, folders, and links.
constexpr std::u16string_view kItemClasses[] = {u"*", u"Folder", u"lnkfile"};

// Joins with a backslash, as registry paths are written: ClassesPath(u".kvt") gives
// Software\Classes\.kvt.
std::u16string ClassesPath(std::u16string_view below) {
    return std::u16string(kClassesKey) + u"\\" + std::u16string(below);
}

std::u16string ClsidKey() {
    return ClassesPath(u"CLSID\\" + com::GuidText(kHandlerClsid));
}

std::u16string InprocKey() {
    return ClsidKey() + u"\\InprocServer32";
}

std::u16string HandlerKey(std::u16string_view itemClass) {
    return ClassesPath(std::u16string(itemClass) + u"\\shellex\\ContextMenuHandlers\\" + std::u16string(kHandlerName));
}

// Everything before the last backslash. A key with none gives an empty string, which is shorter
// than kClassesKey and so ends the walk in DeleteKeyAndEmptyParents.
std::u16string ParentKey(std::u16string_view key) {
    const auto slash = key.rfind(u'\\');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(key.substr(0, slash));
}

// Empty only when both listings succeed and find nothing, so a key that cannot be listed counts as
// not empty and is kept.
bool IsEmptyKey(const std::u16string& key) {
    std::vector<std::u16string> subkeys;
    std::vector<std::u16string> values;
    return platform::ListSubkeys(key, subkeys) == RegistryResult::kSuccess && subkeys.empty() &&
           platform::ListValues(key, values) == RegistryResult::kSuccess && values.empty();
}

// Deletes the key and then each parent that is left empty, up to Software\Classes.
void DeleteKeyAndEmptyParents(const std::u16string& key) {
    // Unregistration goes on with the rest; a leftover key only names a handler.
    (void)platform::DeleteKeyTree(key);
    // The size test stops the walk once the parent is Software\Classes itself, so that key is
    // never deleted. For the handler key under "*", this tries ContextMenuHandlers, then shellex,
    // then "*", each only while it is empty.
    for (std::u16string parent = ParentKey(key); parent.size() > kClassesKey.size() && IsEmptyKey(parent);
         parent = ParentKey(parent)) {
        (void)platform::DeleteKey(parent);
    }
}

} // namespace

std::vector<RegistrationEntry> RegistrationEntries(std::u16string_view libraryPath) {
    const std::u16string clsidText = com::GuidText(kHandlerClsid);
    std::vector<RegistrationEntry> entries{
        {ClsidKey(), u"", std::u16string(kHandlerName)},
        {InprocKey(), u"", std::u16string(libraryPath)},
        {InprocKey(), u"ThreadingModel", u"Apartment"},
    };
    // Each item class gets its own handler key, all holding the same CLSID text.
    for (const auto itemClass : kItemClasses) {
        entries.push_back({HandlerKey(itemClass), u"", clsidText});
    }
    for (const auto& type : kDocumentTypes) {
        entries.push_back({ClassesPath(type.extension), u"", std::u16string(type.progId)});
    }
    return entries;
}

com::HRESULT RegisterServer(std::u16string_view libraryPath) {
    for (const auto& entry : RegistrationEntries(libraryPath)) {
        if (platform::CreateKey(entry.key) != RegistryResult::kSuccess ||
            platform::SetStringValue(entry.key, entry.name, entry.data) != RegistryResult::kSuccess) {
            // Takes back whatever was written before the failing entry; the answer stays
            // E_UNEXPECTED whatever the removal does.
            UnregisterServer();
            return com::E_UNEXPECTED;
        }
    }
    // The actions are given kestrum-shellhost in the library's own folder.
    if (!InstallFileManagerActions(ShellHostBeside(libraryPath))) {
        UnregisterServer();
        return com::E_UNEXPECTED;
    }
    return com::S_OK;
}

// Every deletion's result is ignored, so a key that is already gone does not stop the rest.
com::HRESULT UnregisterServer() {
    RemoveFileManagerActions();
    DeleteKeyAndEmptyParents(InprocKey());
    DeleteKeyAndEmptyParents(ClsidKey());
    for (const auto itemClass : kItemClasses) {
        DeleteKeyAndEmptyParents(HandlerKey(itemClass));
    }
    // Another program may have taken an extension over since; its association stays. A key left without
    // its value by a failed registration goes.
    for (const auto& type : kDocumentTypes) {
        const std::u16string key = ClassesPath(type.extension);
        std::u16string progId;
        // Kept unless the default value still equals our progId, or the key holds no subkeys and
        // no values at all.
        if ((platform::GetStringValue(key, u"", progId) == RegistryResult::kSuccess && progId == type.progId) ||
            IsEmptyKey(key)) {
            DeleteKeyAndEmptyParents(key);
        }
    }
    return com::S_OK;
}

// Keeps the folder with its trailing slash: /opt/k/libx.so gives /opt/k/ followed by the program
// name. A path without a slash gives the bare program name.
std::u16string ShellHostBeside(std::u16string_view libraryPath) {
    const auto slash = libraryPath.rfind(u'/');
    const std::u16string folder(libraryPath.substr(0, slash == std::u16string_view::npos ? 0 : slash + 1));
    return folder + std::u16string(kShellHostProgramName);
}

std::u16string ModulePath() {
    Dl_info info{};
    // dladdr on the address of this very function names the shared object that contains it; a
    // failure, or no file name, gives an empty path.
    if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    char resolved[PATH_MAX];
    // realpath resolves links and relative parts into the PATH_MAX buffer; if it fails, the path
    // is empty.
    if (::realpath(info.dli_fname, resolved) == nullptr) {
        return {};
    }
    return platform::FromUtf8(resolved);
}

} // namespace kestrum::shellext
