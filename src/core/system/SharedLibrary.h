// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace vendlore {

// A library opened at run time, by the system's loader.
using LibraryHandle = void*;

// Opens `name` with all its symbols bound now; null when it cannot, with the system's reason in
// `reason`.
LibraryHandle OpenLibrary(const char* name, std::string& reason);
void* FindSymbol(LibraryHandle library, const char* name);
void CloseLibrary(LibraryHandle library);

}  // namespace vendlore
