# Windows cross builds with mingw-w64 (see cmake/toolchain-mingw-*.cmake and
# scripts/build_windows.sh). Included from the root CMakeLists.txt only when WIN32. JUCE's modules
# come from the patched copy that every build makes (cmake/JucePatches.cmake), which also names
# JUCE's package file: a Windows target does not search the build machine's multiarch folder.

# ---------------------------------------------------------------------------------------------
# The VST2 headers: a cross compiler does not search /usr/include (and must not: it holds glibc's
# headers), so the forwarding folder gets its own copy of the FST headers.
function(zelmo_windows_vst2_headers shim)
    file(GLOB _fst_headers /usr/include/pluginterfaces/fst/*.h)
    if(NOT _fst_headers)
        message(FATAL_ERROR "The FST headers (Debian package fst-dev) are missing")
    endif()
    file(COPY ${_fst_headers} DESTINATION "${shim}/pluginterfaces/fst")
endfunction()

# ---------------------------------------------------------------------------------------------
# After the plug-in targets exist: what a Windows host looks for in the DLLs.
function(zelmo_windows_plugin_settings)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # 32-bit stdcall exports carry an "@N" suffix; VST3 hosts look up the plain names
        # (GetPluginFactory, InitDll, ExitDll).
        target_link_options(Zelmo2_VST3 PRIVATE -Wl,--kill-at)
        # 32-bit VST2 hosts of old look for "main" as well as "VSTPluginMain": one entry, two names.
        target_sources(Zelmo2_VST PRIVATE "${CMAKE_SOURCE_DIR}/cmake/vst2-win32-exports.def")
    endif()
endfunction()
