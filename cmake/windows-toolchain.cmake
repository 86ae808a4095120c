# SPDX-License-Identifier: GPL-3.0-or-later

# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, for std::thread), against
# the libraries scripts/windows/toolchain keeps in its cache folder:
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake
# The cache folder is VENDLORE_WIN_CACHE (a CMake or environment variable), by default
# /var/cache/vendlore-win.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vendlore_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vendlore_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vendlore_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_vendlore_triple}-windres)
set(CMAKE_AR ${_vendlore_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_vendlore_triple}-ranlib CACHE FILEPATH "")

if(NOT VENDLORE_WIN_CACHE)
    if(DEFINED ENV{VENDLORE_WIN_CACHE})
        set(VENDLORE_WIN_CACHE "$ENV{VENDLORE_WIN_CACHE}")
    else()
        set(VENDLORE_WIN_CACHE /var/cache/vendlore-win)
    endif()
endif()
# try_compile projects read the toolchain file again; they see the same cache folder.
set(ENV{VENDLORE_WIN_CACHE} "${VENDLORE_WIN_CACHE}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VENDLORE_WIN_CACHE)

set(CMAKE_FIND_ROOT_PATH
    /usr/${_vendlore_triple}
    ${VENDLORE_WIN_CACHE}/qt
    ${VENDLORE_WIN_CACHE}/mingw)
set(CMAKE_PREFIX_PATH ${VENDLORE_WIN_CACHE}/qt ${VENDLORE_WIN_CACHE}/mingw)
# Programs (moc, rcc, uic, the compilers) are the build machine's; everything linked is Windows'.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools come from Debian's own Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

set(ENV{PKG_CONFIG_LIBDIR} "${VENDLORE_WIN_CACHE}/mingw/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
