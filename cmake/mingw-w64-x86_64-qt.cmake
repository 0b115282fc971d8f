# SPDX-License-Identifier: GPL-3.0-or-later
# Building Qt itself for 64-bit Windows with Debian's MinGW-w64 (-posix
# variant). Unlike mingw-w64-x86_64.cmake it links the run-times as DLLs, as
# Qt's own libraries are DLLs, and lets packages be found outside the MinGW
# tree, as Qt looks for the host's Qt tools under QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
