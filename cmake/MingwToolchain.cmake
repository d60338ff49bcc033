# Shared part of the Windows cross toolchains (toolchain-mingw-x64.cmake, toolchain-mingw-x86.cmake)
# with Debian's mingw-w64 compilers (POSIX thread model). They set CMAKE_SYSTEM_PROCESSOR,
# ZELMO_MINGW_TRIPLE and ZELMO_WIN_BITS, then include this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZELMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELMO_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw sysroot and from the codec prefix that
# scripts/setup_windows.sh builds (ZELMO_WIN_DEPS); build tools from the host.
if(NOT ZELMO_WIN_DEPS)
    get_filename_component(ZELMO_WIN_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-win${ZELMO_WIN_BITS}/deps" ABSOLUTE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${ZELMO_MINGW_TRIPLE} ${ZELMO_WIN_DEPS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELMO_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config reads the codec prefix only, never the build machine's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${ZELMO_WIN_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The DLLs must import system DLLs only: the C and C++ runtimes and winpthreads go in statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release DLLs and programs without the symbol table (the export table stays).
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
