// The COM-shaped interfaces between a file manager and a context-menu handler: IUnknown, IClassFactory,
// IDataObject (the one call a handler makes), IShellExtInit and IContextMenu, with their structures and
// flags. Each interface is an abstract class whose virtual functions stand in the slot order of the
// Windows interface; objects are freed by their final Release, never deleted through an interface.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace kestrum::platform::com {

class DropFileList;
class PopupMenu;
using HDROP = DropFileList*;
using HMENU = PopupMenu*;

// A folder's item identifier list; a context menu of selected items gets none.
struct ITEMIDLIST;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

class IUnknown {
public:
    [[nodiscard]] virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    [[nodiscard]] virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    [[nodiscard]] virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr std::uint16_t CF_HDROP = 15;
inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t TYMED_HGLOBAL = 1;

struct FORMATETC {
    std::uint16_t cfFormat = 0;
    void* ptd = nullptr;
    std::uint32_t dwAspect = DVASPECT_CONTENT;
    std::int32_t lindex = -1;
    std::uint32_t tymed = TYMED_HGLOBAL;
};

// A medium of TYMED_HGLOBAL holds a drop-file list that belongs to the receiver until ReleaseStgMedium.
struct STGMEDIUM {
    std::uint32_t tymed = 0;
    HDROP hGlobal = nullptr;
    IUnknown* pUnkForRelease = nullptr;
};

class IDataObject : public IUnknown {
public:
    [[nodiscard]] virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;

protected:
    ~IDataObject() = default;
};

class IShellExtInit : public IUnknown {
public:
    // progIdKey: the hive key of the items' file type, or null.
    [[nodiscard]] virtual HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* dataObject,
                                             const char16_t* progIdKey) = 0;

protected:
    ~IShellExtInit() = default;
};

// QueryContextMenu flags.
inline constexpr UINT CMF_NORMAL = 0x0;
inline constexpr UINT CMF_DEFAULTONLY = 0x1;
inline constexpr UINT CMF_VERBSONLY = 0x2;
inline constexpr UINT CMF_EXPLORE = 0x4;
inline constexpr UINT CMF_NOVERBS = 0x8;
inline constexpr UINT CMF_CANRENAME = 0x10;
inline constexpr UINT CMF_EXTENDEDVERBS = 0x100;

// GetCommandString types.
inline constexpr UINT GCS_VERBA = 0x0;
inline constexpr UINT GCS_HELPTEXTA = 0x1;
inline constexpr UINT GCS_VALIDATEA = 0x2;
inline constexpr UINT GCS_UNICODE = 0x4;
inline constexpr UINT GCS_VERBW = 0x4;
inline constexpr UINT GCS_HELPTEXTW = 0x5;
inline constexpr UINT GCS_VALIDATEW = 0x6;

inline constexpr int SW_SHOWNORMAL = 1;

// lpVerb is either text or, as a pointer value up to 0xFFFF, the command offset.
struct CMINVOKECOMMANDINFO {
    std::uint32_t cbSize = sizeof(CMINVOKECOMMANDINFO);
    std::uint32_t fMask = 0;
    void* hwnd = nullptr;
    const char* lpVerb = nullptr;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = SW_SHOWNORMAL;
    std::uint32_t dwHotKey = 0;
    void* hIcon = nullptr;
};

inline const char* VerbFromOffset(UINT offset) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(offset));
}

inline bool IsVerbOffset(const char* verb) {
    return reinterpret_cast<std::uintptr_t>(verb) <= 0xFFFF;
}

inline UINT VerbOffset(const char* verb) {
    return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(verb));
}

class IContextMenu : public IUnknown {
public:
    [[nodiscard]] virtual HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                                   UINT flags) = 0;
    [[nodiscard]] virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) = 0;
    // For the types with GCS_UNICODE, name points to cchMax UTF-16 units; else to cchMax bytes.
    [[nodiscard]] virtual HRESULT GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, char* name,
                                                   UINT cchMax) = 0;

protected:
    ~IContextMenu() = default;
};

// The exports of an in-process server, as a host looks them up by name.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

} // namespace kestrum::platform::com
