# Cross build for Windows (x64) with Debian's mingw-w64 compilers (POSIX thread model).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZELMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(ZELMO_WIN_BITS 64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
