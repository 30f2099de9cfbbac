/*
 * Does with a registered context-menu handler what a file manager does for a selection. The first
 * path picks the item class; the registry gives that class's handler CLSID and the library behind
 * it. The library's DllGetClassObject makes a class factory, the factory makes an IShellExtInit
 * that is initialized with a data object of the paths, and its IContextMenu fills a PopupMenu
 * whose command with the wanted verb is invoked. Each stage that fails returns its own
 * ShellHostResult and sets the error text.
 */
#include "shellext/shellhost/shell_host.h"

#include "core/path_list/path_list_file.h"
#include "platform/com/drop_files.h"
#include "platform/com/interfaces.h"
#include "platform/com/popup_menu.h"
#include "platform/dir_listing.h"
#include "platform/loaded_library.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace kestrum::shellext {

namespace com = platform::com;

namespace {

// The ids handed to QueryContextMenu; a command's offset is its id minus kFirstCommandId.
constexpr com::UINT kFirstCommandId = 1;
constexpr com::UINT kLastCommandId = 0x7FFF;

// A link is a shortcut, a folder a folder, anything else a file: the first item decides, as for a
// file manager's menu of its focused item.
std::u16string ItemClass(const std::u16string& path) {
    const auto kind = platform::ItemKind(path);
    if (kind == platform::EntryKind::Link) {
        return u"lnkfile";
    }
    return kind == platform::EntryKind::Directory ? u"Folder" : u"*";
}

// Releases an interface when the scope ends.
template <typename Interface> class Held {
public:
    Held() = default;
    ~Held() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    // Not copyable, so each reference is released exactly once.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Interface* operator->() const { return pointer; }
    // Hands the pointer's address to calls that return an interface through void**, so that Held
    // releases the reference they give.
    void** out() { return reinterpret_cast<void**>(&pointer); }
    Interface* pointer = nullptr;
};

// The handler key's default value must parse as a GUID, and the InprocServer32 default of that
// CLSID must be an absolute path (starting with '/'). An empty or relative library path fails like
// a missing registration.
bool FindHandler(const std::u16string& itemClass, com::CLSID& clsid, std::u16string& library) {
    const std::u16string classes = u"Software\\Classes\\";
    std::u16string clsidText;
    if (platform::GetStringValue(classes + itemClass + u"\\shellex\\ContextMenuHandlers\\" +
                                     std::u16string(kHandlerKeyName),
                                 u"", clsidText) != platform::RegistryResult::kSuccess ||
        !com::ParseGuid(clsidText, clsid)) {
        return false;
    }
    std::u16string path;
    if (platform::GetStringValue(classes + u"CLSID\\" + com::GuidText(clsid) + u"\\InprocServer32", u"", path) !=
            platform::RegistryResult::kSuccess ||
        path.empty() || path.front() != u'/') {
        return false;
    }
    library = path;
    return true;
}

// The offset of the command whose verb is `verb` among those the handler added, or -1.
long FindVerb(com::IContextMenu* menu, const com::PopupMenu& popup, com::UINT added, std::u16string_view verb) {
    for (const auto& item : popup.items()) {
        // Only ids in [kFirstCommandId, kFirstCommandId + added) are the handler's. With added =
        // 2, ids 1 and 2 are checked and give offsets 0 and 1.
        if (item.separator || item.id < kFirstCommandId || item.id >= kFirstCommandId + added) {
            continue;
        }
        const com::UINT offset = item.id - kFirstCommandId;
        // GCS_VERBW writes UTF-16 through a char* parameter; the count of 256 is in characters.
        // The zeroed buffer makes a verb that writes nothing compare as empty.
        char16_t name[256] = {};
        if (menu->GetCommandString(offset, com::GCS_VERBW, nullptr, reinterpret_cast<char*>(name), 256) == com::S_OK &&
            verb == name) {
            return offset;
        }
    }
    return -1;
}

} // namespace

int RunShellVerb(std::span<const std::u16string> paths, std::u16string_view verb, std::string& error) {
    if (paths.empty()) {
        error = "no items given";
        return kHostUsage;
    }
    com::CLSID clsid;
    std::u16string libraryPath;
    if (!FindHandler(ItemClass(paths.front()), clsid, libraryPath)) {
        error = "the context-menu handler is not registered for these items";
        return kHostNoHandler;
    }
    // Export answers null when the library did not load or lacks the name, and both cases give
    // kHostNoLibrary.
    platform::LoadedLibrary library(libraryPath);
    const auto getClassObject = library.Export<com::DllGetClassObjectFunction>("DllGetClassObject");
    const auto canUnloadNow = library.Export<com::DllCanUnloadNowFunction>("DllCanUnloadNow");
    if (getClassObject == nullptr || canUnloadNow == nullptr) {
        error = "cannot load the handler library " + platform::ToUtf8(libraryPath);
        return kHostNoLibrary;
    }
    // Unloaded at the end only when the library says it may be.
    struct UnloadCheck {
        platform::LoadedLibrary& library;
        com::DllCanUnloadNowFunction canUnloadNow;
        ~UnloadCheck() {
            if (canUnloadNow() != com::S_OK) {
                library.KeepLoaded();
            }
        }
    } unloadCheck{library, canUnloadNow};

    Held<com::IClassFactory> factory;
    Held<com::IShellExtInit> init;
    Held<com::IContextMenu> menu;
    // CreateInstance is reached only when DllGetClassObject succeeded and filled factory.
    if (com::Failed(getClassObject(clsid, com::IID_IClassFactory, factory.out())) ||
        com::Failed(factory->CreateInstance(nullptr, com::IID_IShellExtInit, init.out()))) {
        error = "the handler library makes no handler";
        return kHostNoLibrary;
    }
    Held<com::IDataObject> data;
    data.pointer = com::CreatePathDataObject({paths.begin(), paths.end()});
    if (com::Failed(init->Initialize(nullptr, data.pointer, nullptr)) ||
        com::Failed(init->QueryInterface(com::IID_IContextMenu, menu.out()))) {
        error = "the handler takes no such selection";
        return kHostNoCommand;
    }
    com::PopupMenu popup;
    // On success the HRESULT carries the number of commands added, which FindVerb uses as the
    // count of ids that belong to the handler.
    const com::HRESULT added = menu->QueryContextMenu(&popup, 0, kFirstCommandId, kLastCommandId, com::CMF_NORMAL);
    // A failed QueryContextMenu is treated as a missing verb, so both give kHostNoCommand.
    const long offset = com::Failed(added) ? -1 : FindVerb(menu.pointer, popup, static_cast<com::UINT>(added), verb);
    if (offset < 0) {
        error = "the handler offers no command " + platform::ToUtf8(verb);
        return kHostNoCommand;
    }
    com::CMINVOKECOMMANDINFO invoke;
    // The command is named by its offset, not by the verb text.
    invoke.lpVerb = com::VerbFromOffset(static_cast<com::UINT>(offset));
    if (com::Failed(menu->InvokeCommand(&invoke))) {
        error = "the command did not start";
        return kHostCommandFailed;
    }
    // The handler leaves out, without a word, the names a list cannot carry back as themselves.
    std::string leftOut;
    // Checked only after the command succeeded, by the same rule the list file applies; a path
    // holding a line feed, for example, is named in `error` and the answer is kHostItemsLeftOut,
    // not kHostInvoked.
    for (const auto& path : paths) {
        if (!core::TravelsInPathList(path)) {
            leftOut += (leftOut.empty() ? "" : ", ") + platform::ToUtf8(path);
        }
    }
    if (!leftOut.empty()) {
        error = "left out, as their names cannot be handed on: " + leftOut;
        return kHostItemsLeftOut;
    }
    return kHostInvoked;
}

} // namespace kestrum::shellext
