# Cross build for Windows (x86) with Debian's mingw-w64 compilers (POSIX thread model).
set(CMAKE_SYSTEM_PROCESSOR X86)
set(ZELMO_MINGW_TRIPLE i686-w64-mingw32)
set(ZELMO_WIN_BITS 32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
