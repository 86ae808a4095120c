// SPDX-License-Identifier: GPL-3.0-or-later

#include <dlfcn.h>

#include "core/system/SharedLibrary.h"

namespace vendlore {

// Wraps the dlopen family: a handle from OpenLibrary serves FindSymbol until CloseLibrary gives it
// back.
LibraryHandle OpenLibrary(const char* name, std::string& reason) {
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Reading dlerror clears it, so the one result is kept and tested before use.
        const char* error = ::dlerror();
        reason = error != nullptr ? error : "unknown reason";
    }
    return handle;
}

void* FindSymbol(LibraryHandle library, const char* name) {
    return ::dlsym(library, name);
}

void CloseLibrary(LibraryHandle library) {
    ::dlclose(library);
}

}  // namespace vendlore
