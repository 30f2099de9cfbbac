/*
 * Loads with every symbol resolved at once and none made global to later loads; the destructor
 * closes the handle unless KeepLoaded was called.
 */
#include "platform/loaded_library.h"

#include <dlfcn.h>

#include "platform/text.h"

namespace kestrum::platform {

LoadedLibrary::LoadedLibrary(const std::u16string& path) {
    if (!path.empty() && path.front() == u'/') {
        handle_ = ::dlopen(ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr && !kept_) {
        ::dlclose(handle_);
    }
}

void* LoadedLibrary::Symbol(const char* name) const {
    return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

} // namespace kestrum::platform
