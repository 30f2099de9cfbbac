/*
 * Serves a path list as a CF_HDROP data object and reads it back. GetData hands the receiver a
 * newly allocated DropFileList holding a copy of the object's paths. DragQueryFileW counts and
 * copies entries from that list, and ReleaseStgMedium deletes it. Each successful GetData makes a
 * new list, so each filled medium needs its own ReleaseStgMedium.
 */
#include "platform/com/drop_files.h"

#include <algorithm>

namespace kestrum::platform::com {

namespace {

class PathDataObject final : public IDataObject {
public:
    explicit PathDataObject(std::vector<std::u16string> paths) : paths_(std::move(paths)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // Only IUnknown and IDataObject are answered, and both give the same pointer.
        if (riid != IID_IUnknown && riid != IID_IDataObject) {
            return E_NOINTERFACE;
        }
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    // The count starts at 1 for the creator; the Release that brings it to zero deletes the
    // object, so nothing may use it after that call.
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
        if (format == nullptr || medium == nullptr) {
            return E_INVALIDARG;
        }
        // Only CF_HDROP content in global memory is offered; a tymed mask that also has other bits
        // is still accepted as long as TYMED_HGLOBAL is among them.
        if (format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT ||
            (format->tymed & TYMED_HGLOBAL) == 0) {
            return DV_E_FORMATETC;
        }
        medium->tymed = TYMED_HGLOBAL;
        // A fresh copy of paths_ on each call, owned by the receiver; the null pUnkForRelease
        // below tells ReleaseStgMedium to delete it.
        medium->hGlobal = new DropFileList(paths_);
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }

private:
    std::vector<std::u16string> paths_;
    ULONG references_ = 1;
};

} // namespace

UINT DragQueryFileW(HDROP drop, UINT file, char16_t* buffer, UINT cch) {
    if (drop == nullptr) {
        return 0;
    }
    const auto& paths = drop->paths();
    // Checked before the index range, since as an index kDragQueryCount would be past the end.
    if (file == kDragQueryCount) {
        return static_cast<UINT>(paths.size());
    }
    if (file >= paths.size()) {
        return 0;
    }
    const std::u16string& path = paths[file];
    // The length leaves out the terminator, so a caller sizes its buffer at length + 1.
    if (buffer == nullptr) {
        return static_cast<UINT>(path.size());
    }
    if (cch == 0) {
        return 0;
    }
    // cch is known non-zero here, so cch - 1 cannot wrap; a 10-unit path with cch 5 copies 4
    // units, ends with a terminator at buffer[4] and answers 4.
    const std::size_t copied = std::min<std::size_t>(path.size(), cch - 1);
    std::copy_n(path.begin(), copied, buffer);
    buffer[copied] = u'\0';
    return static_cast<UINT>(copied);
}

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (medium == nullptr) {
        return;
    }
    // A release object owns the contents; otherwise the list came from GetData and is deleted
    // here.
    if (medium->pUnkForRelease != nullptr) {
        medium->pUnkForRelease->Release();
    } else {
        delete medium->hGlobal;
    }
    *medium = STGMEDIUM{};
}

IDataObject* CreatePathDataObject(std::vector<std::u16string> paths) {
    // Starts with one reference, which belongs to the caller.
    return new PathDataObject(std::move(paths));
}

} // namespace kestrum::platform::com
