// CContextMenu: the handler that a file manager makes for a selection. It takes the selected paths from
// the data object, adds the lock command to the menu and, when the command is chosen, hands the paths to
// Kestrum.
#pragma once

#include <string>
#include <vector>

#include "platform/com/interfaces.h"

namespace kestrum::shellext {

using platform::com::HRESULT;
using platform::com::UINT;
using platform::com::UINT_PTR;
using platform::com::ULONG;

class CContextMenu final : public platform::com::IContextMenu, public platform::com::IShellExtInit {
public:
    // Counts as a live object; the reference count starts at 0.
    CContextMenu();
    ~CContextMenu();
    CContextMenu(const CContextMenu&) = delete;
    CContextMenu& operator=(const CContextMenu&) = delete;

    HRESULT QueryInterface(platform::com::REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Initialize(platform::com::PCIDLIST_ABSOLUTE folder, platform::com::IDataObject* dataObject,
                       const char16_t* progIdKey) override;

    HRESULT QueryContextMenu(platform::com::HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                             UINT flags) override;
    HRESULT InvokeCommand(const platform::com::CMINVOKECOMMANDINFO* info) override;
    HRESULT GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, char* name, UINT cchMax) override;

    void FreeSelection();
    const std::vector<std::u16string>& selection() const { return selection_; }

private:
    ULONG references_ = 0;
    platform::com::IDataObject* dataObject_ = nullptr;
    std::vector<std::u16string> selection_;
};

} // namespace kestrum::shellext
