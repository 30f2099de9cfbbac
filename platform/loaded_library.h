// A shared library loaded at run time, as LoadLibraryW and GetProcAddress do: by absolute path only, so
// that no search path can put another library in its place. Unloaded when the object goes, unless kept.
#pragma once

#include <string>

namespace kestrum::platform {

class LoadedLibrary {
public:
    // Loads nothing for a path that is not absolute.
    explicit LoadedLibrary(const std::u16string& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The exported function of that name, or null.
    template <typename Function> Function Export(const char* name) const {
        return reinterpret_cast<Function>(Symbol(name));
    }
    // Leaves the library loaded for the rest of the process, for a library that still has objects alive.
    void KeepLoaded() { kept_ = true; }

private:
    void* Symbol(const char* name) const;

    void* handle_ = nullptr;
    bool kept_ = false;
};

} // namespace kestrum::platform
