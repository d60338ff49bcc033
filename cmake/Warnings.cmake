# Warnings as errors for the project's own code. The project's targets compile with JUCE's
# recommended warning flags (juce_recommended_warning_flags) and build without a warning with GCC
# and clang; ZELMO_WERROR (on by default in native GCC builds, where the test command builds)
# turns any new one into an error. JUCE's own sources that a target compiles (the plug-in
# client's helpers in the library, the hosting code the test hosts keep) keep their warnings as
# warnings: they are not this project's code.
#
# zelmo_warnings_as_errors(<target>...)   targets that do not exist in this configuration are
#                                         left out

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CROSSCOMPILING)
    set(zelmo_werror_default ON)
else()
    set(zelmo_werror_default OFF)
endif()
option(ZELMO_WERROR "Treat warnings in the project's own sources as errors" ${zelmo_werror_default})

function(zelmo_warnings_as_errors)
    if(NOT ZELMO_WERROR)
        return()
    endif()
    get_target_property(juce_modules juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    if(NOT juce_modules)
        set(juce_modules "${JUCE_MODULES_DIR}")
    endif()
    file(GLOB juce_sources "${juce_modules}/*/*.cpp" "${juce_modules}/*/*.c")
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()
        target_compile_options(${target} PRIVATE -Werror)
        set_source_files_properties(${juce_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-error)
    endforeach()
endfunction()
