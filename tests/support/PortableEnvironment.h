// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdlib>

// setenv and unsetenv, which Windows' C runtime names otherwise; an empty value there removes
// the variable.
namespace vendlore::test {

inline void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

}  // namespace vendlore::test
