/*
 * Acts on a file selection for a shell host: Initialize reads the paths from the data object's
 * CF_HDROP data into selection_, QueryContextMenu adds one command, GetCommandString gives its
 * help and verb text, and InvokeCommand hands selection_ to LaunchLockCommand. With no selection
 * the menu gets no command, and an invoke empties the selection, so a second invoke without a new
 * Initialize gets E_INVALIDARG. Every method runs inside Guarded.
 */
#include "shellext/context_menu.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/com/drop_files.h"
#include "platform/com/popup_menu.h"
#include "shellext/extension_strings.h"
#include "shellext/handler_ids.h"
#include "shellext/lock_launch.h"
#include "shellext/module_state.h"

namespace kestrum::shellext {

namespace com = platform::com;

namespace {

// The command's offset from idCmdFirst; QueryContextMenu gives the command idCmdFirst itself, so
// the offset is 0.
constexpr UINT kLockCommandOffset = 0;
// The low four flag bits; all of them clear means an ordinary menu request (CMF_NORMAL).
constexpr UINT kQueryFlagsMask = 0xF;
constexpr std::size_t kMaxHelpText = 255;

// One command identifier used.
constexpr HRESULT kOneCommandAdded = 1;

// The text always ends within the buffer, cut where it does not fit; a cut never splits a character
// of the code page.
void CopyCommandText(std::u16string_view text, bool unicode, char* name, UINT cchMax) {
    // Unicode hosts get at most cchMax char16_t units: with cchMax 4, "KstLock" becomes "Kst" plus
    // a terminator.
    if (unicode) {
        auto* units = reinterpret_cast<char16_t*>(name);
        const std::size_t copied = std::min<std::size_t>(text.size(), cchMax - 1);
        std::copy_n(text.begin(), copied, units);
        units[copied] = u'\0';
        return;
    }
    std::string bytes;
    // Characters that do not fit become '?' in the verb text.
    (void)platform::ToAnsi(text, '?', bytes, static_cast<std::size_t>(cchMax - 1));
    // bytes holds at most cchMax - 1 bytes, which leaves room for the terminator written after it.
    std::copy(bytes.begin(), bytes.end(), name);
    name[bytes.size()] = '\0';
}

// Nothing may throw into the host: a failed allocation is an HRESULT like any other failure.
template <typename Body> HRESULT Guarded(Body&& body) {
    // Catches every exception, not only failed allocations, and reports each one as E_OUTOFMEMORY.
    try {
        return body();
    } catch (...) {
        return com::E_OUTOFMEMORY;
    }
}

} // namespace

CContextMenu::CContextMenu() {
    ObjectCreated();
}

CContextMenu::~CContextMenu() {
    // Drops the reference that Initialize took on the data object.
    if (dataObject_ != nullptr) {
        dataObject_->Release();
    }
    ObjectDestroyed();
}

HRESULT CContextMenu::QueryInterface(com::REFIID riid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    if (riid == com::IID_IContextMenu) {
        *object = static_cast<com::IContextMenu*>(this);
    } else if (riid == com::IID_IShellExtInit || riid == com::IID_IUnknown) {
        // Always the same pointer for IUnknown, so that a host can compare identities.
        *object = static_cast<com::IShellExtInit*>(this);
    } else {
        return com::E_NOINTERFACE;
    }
    AddRef();
    return com::S_OK;
}

ULONG CContextMenu::AddRef() {
    return ++references_;
}

ULONG CContextMenu::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

void CContextMenu::FreeSelection() {
    selection_.clear();
}

HRESULT CContextMenu::Initialize(com::PCIDLIST_ABSOLUTE folder, com::IDataObject* dataObject, const char16_t*) {
    return Guarded([&]() -> HRESULT {
        // A repeated Initialize first lets go of the previous data object.
        if (dataObject_ != nullptr) {
            dataObject_->Release();
            dataObject_ = nullptr;
        }
        // A refused call leaves no earlier selection behind for a later command to act on.
        FreeSelection();
        if (dataObject == nullptr) {
            return com::E_INVALIDARG;
        }
        // The data object is held from here on, even when a check below refuses the call.
        dataObject_ = dataObject;
        dataObject_->AddRef();

        com::FORMATETC format{com::CF_HDROP, nullptr, com::DVASPECT_CONTENT, -1, com::TYMED_HGLOBAL};
        com::STGMEDIUM medium;
        if (com::Failed(dataObject->GetData(&format, &medium))) {
            return com::E_INVALIDARG;
        }
        const UINT count = com::DragQueryFileW(medium.hGlobal, com::kDragQueryCount, nullptr, 0);
        // An empty drop list is refused, and so is any call that names a folder ID list.
        if (count == 0 || folder != nullptr) {
            com::ReleaseStgMedium(&medium);
            return com::E_INVALIDARG;
        }
        for (UINT file = 0; file < count; ++file) {
            const UINT length = com::DragQueryFileW(medium.hGlobal, file, nullptr, 0);
            // An entry with no name is skipped; a name that reads back at another length ends the
            // loop, which keeps the names read so far, and the call still succeeds.
            if (length == 0) {
                continue;
            }
            // length + 1 leaves room for the terminator that DragQueryFileW writes; the resize
            // below drops it.
            std::u16string name(length + 1, u'\0');
            if (com::DragQueryFileW(medium.hGlobal, file, name.data(), length + 1) != length) {
                break;
            }
            name.resize(length);
            selection_.push_back(std::move(name));
        }
        com::ReleaseStgMedium(&medium);
        return com::S_OK;
    });
}

HRESULT CContextMenu::QueryContextMenu(com::HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) {
    return Guarded([&]() -> HRESULT {
        // Verbs are wanted for an ordinary menu, or when the host asks for verbs only or for an
        // explorer menu.
        const bool verbsWanted =
            (flags & kQueryFlagsMask) == 0 || (flags & (com::CMF_VERBSONLY | com::CMF_EXPLORE)) != 0;
        // A host that has no identifier left to give gets no command that would clash with another's.
        if (selection_.empty() || !verbsWanted || idCmdFirst > idCmdLast) {
            return 0;
        }
        const std::u16string text = ExtensionString(kStringMenuText);
        // Separator, command and separator go in at indexMenu, +1 and +2; if either of the first
        // two inserts fails, 0 is returned and no identifier counts as used.
        if (!com::InsertMenuW(menu, indexMenu, com::MF_BYPOSITION | com::MF_SEPARATOR, 0, nullptr) ||
            !com::InsertMenuW(menu, indexMenu + 1, com::MF_BYPOSITION | com::MF_STRING, idCmdFirst, text.c_str())) {
            return 0;
        }
        // A missing separator is cosmetic; the command is in the menu.
        (void)com::InsertMenuW(menu, indexMenu + 2, com::MF_BYPOSITION | com::MF_SEPARATOR, 0, nullptr);
        return kOneCommandAdded;
    });
}

HRESULT CContextMenu::InvokeCommand(const com::CMINVOKECOMMANDINFO* info) {
    return Guarded([&]() -> HRESULT {
        if (info == nullptr || !com::IsVerbOffset(info->lpVerb)) {
            return com::E_INVALIDARG;
        }
        bool started = false;
        // Only a numeric offset reaches here. Offset 0 launches the lock command, while any other
        // offset launches nothing but still empties the selection.
        if (com::VerbOffset(info->lpVerb) == kLockCommandOffset) {
            started = LaunchLockCommand(selection_);
        }
        FreeSelection();
        return started ? com::S_OK : com::E_INVALIDARG;
    });
}

HRESULT CContextMenu::GetCommandString(UINT_PTR idCmd, UINT type, UINT*, char* name, UINT cchMax) {
    return Guarded([&]() -> HRESULT {
        std::u16string text;
        // Help and verb requests accept the lock command only. Any other type falls through with
        // empty text, so a valid buffer receives an empty string and S_OK.
        switch (type) {
        case com::GCS_HELPTEXTA:
        case com::GCS_HELPTEXTW:
            if (idCmd != kLockCommandOffset) {
                return com::E_INVALIDARG;
            }
            // The help text is cut to 255 units here, before CopyCommandText cuts it again to fit
            // cchMax.
            text = ExtensionString(kStringHelpText).substr(0, kMaxHelpText);
            break;
        case com::GCS_VERBA:
        case com::GCS_VERBW:
            if (idCmd != kLockCommandOffset) {
                return com::E_INVALIDARG;
            }
            text = kLockVerb;
            break;
        default:
            break;
        }
        if (name == nullptr || cchMax == 0) {
            return com::E_INVALIDARG;
        }
        // GCS_UNICODE set in type picks the wide copy; otherwise the text goes through the code
        // page.
        CopyCommandText(text, (type & com::GCS_UNICODE) != 0, name, cchMax);
        return com::S_OK;
    });
}

} // namespace kestrum::shellext
