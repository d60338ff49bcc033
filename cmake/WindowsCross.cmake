# Windows cross builds with mingw-w64 (see cmake/toolchain-mingw-*.cmake and
# scripts/build_windows.sh). Included from the root CMakeLists.txt only when WIN32.

# ---------------------------------------------------------------------------------------------
# Before find_package(JUCE): JUCE 7.0.5 does not compile juce_gui_basics for 32-bit MinGW. Its
# COM helper swaps the compiler's __uuidof for a fallback that knows only IUnknown whenever
# JUCE_MINGW && JUCE_32BIT, and the fallback's declarations then fail. MinGW-w64's own __uuidof
# works on 32-bit too, so a 32-bit build compiles a copy of the modules (in the build folder)
# with that condition removed, found through a copy of JUCE's package file that names the copy.
# A Windows target does not search the build machine's multiarch folder, where Debian keeps
# JUCE's package file: JUCE_DIR names it.
macro(zelmo_windows_prepare_juce)
    file(GLOB _zelmo_juce_config
        /usr/lib/*/cmake/JUCE-7.0.5/JUCEConfig.cmake /usr/lib/cmake/JUCE-7.0.5/JUCEConfig.cmake)
    if(NOT _zelmo_juce_config)
        message(FATAL_ERROR "JUCE 7.0.5 (Debian package juce-modules-source) is missing")
    endif()
    list(GET _zelmo_juce_config 0 _zelmo_juce_config)
    get_filename_component(_zelmo_juce_config_dir "${_zelmo_juce_config}" DIRECTORY)

    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(JUCE_DIR "${_zelmo_juce_config_dir}" CACHE PATH "JUCE package" FORCE)
    else()
        set(_zelmo_juce_src /usr/share/juce/modules)
        set(_zelmo_juce_copy "${CMAKE_BINARY_DIR}/juce-patched")

        set(_zelmo_com_header "${_zelmo_juce_copy}/modules/juce_core/native/juce_win32_ComSmartPtr.h")
        if(NOT EXISTS "${_zelmo_com_header}")
            file(COPY "${_zelmo_juce_src}/" DESTINATION "${_zelmo_juce_copy}/modules")
            file(READ "${_zelmo_com_header}" _zelmo_text)
            string(REPLACE "#if (JUCE_MINGW && JUCE_32BIT) || (! defined (_MSC_VER) && ! defined (__uuidof))"
                           "#if (! defined (_MSC_VER) && ! defined (__uuidof))" _zelmo_patched "${_zelmo_text}")
            if(_zelmo_patched STREQUAL _zelmo_text)
                file(REMOVE_RECURSE "${_zelmo_juce_copy}")
                message(FATAL_ERROR "juce_win32_ComSmartPtr.h changed: the 32-bit MinGW __uuidof fix could not be applied")
            endif()
            file(WRITE "${_zelmo_com_header}" "${_zelmo_patched}")
        endif()

        file(READ "${_zelmo_juce_config}" _zelmo_text)
        string(REPLACE "${_zelmo_juce_src}" "${_zelmo_juce_copy}/modules" _zelmo_text "${_zelmo_text}")
        string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}/LV2_HELPER.cmake" "${_zelmo_juce_config_dir}/LV2_HELPER.cmake"
                       _zelmo_text "${_zelmo_text}")
        file(WRITE "${_zelmo_juce_copy}/cmake/JUCEConfig.cmake" "${_zelmo_text}")
        configure_file("${_zelmo_juce_config_dir}/JUCEConfigVersion.cmake"
                       "${_zelmo_juce_copy}/cmake/JUCEConfigVersion.cmake" COPYONLY)
        set(JUCE_DIR "${_zelmo_juce_copy}/cmake" CACHE PATH "JUCE package (patched copy for 32-bit MinGW)" FORCE)
    endif()
endmacro()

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
