# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (the
# posix thread model, for std::thread and std::jthread).
#
# The libraries built by scripts/windows-deps lie in one prefix. A copy of
# this file kept in that prefix names it in its first line; this one takes it
# from KMT3_WINDOWS_PREFIX (a cache or an environment variable), else the
# default place under the user's cache.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KMT3_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KMT3_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KMT3_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KMT3_MINGW_TRIPLET}-windres)
set(CMAKE_AR /usr/bin/${KMT3_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${KMT3_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

if(NOT KMT3_WINDOWS_PREFIX)
  if(DEFINED ENV{KMT3_WINDOWS_PREFIX} AND NOT "$ENV{KMT3_WINDOWS_PREFIX}" STREQUAL "")
    set(KMT3_WINDOWS_PREFIX "$ENV{KMT3_WINDOWS_PREFIX}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(KMT3_WINDOWS_PREFIX "$ENV{XDG_CACHE_HOME}/kmt3-windows")
  else()
    set(KMT3_WINDOWS_PREFIX "$ENV{HOME}/.cache/kmt3-windows")
  endif()
endif()
# try_compile projects see the prefix too.
set(ENV{KMT3_WINDOWS_PREFIX} "${KMT3_WINDOWS_PREFIX}")

set(CMAKE_FIND_ROOT_PATH /usr/${KMT3_MINGW_TRIPLET} ${KMT3_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefix's own .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${KMT3_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${KMT3_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
