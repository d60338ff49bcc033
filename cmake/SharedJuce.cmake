# One compiled copy of JUCE's modules per build folder.
#
# JUCE's modules are source files that every target linking a module compiles again. The
# plug-in's library and the host programs (hosttest/, hosttest/smoke/) would so compile the same
# eleven modules twice in each configuration. Instead, the target zelmo2_juce (its own folder,
# cmake/juce-shared/, so that the source properties below do not reach it) compiles them once,
# with exactly the plug-in library's definitions, include paths and options; the library and the
# hosts link it, and in their own folders the modules' sources are marked as headers.
#
# A host keeps its own copy of juce_audio_processors: its plug-in hosting (JUCE_PLUGINHOST_*) and
# its VST2 headers (cmake/HostFstHeaders.cmake) differ from the plug-in's, and that module holds
# all of the code they change. The plug-in is compiled exactly as before.
#
# zelmo_add_shared_juce()                         the copy, once, after the library exists
# zelmo_use_shared_juce(<target> [KEEP <module>...])
#     <target> links the copy; the modules' sources in its folder become headers, except those
#     of the KEEP modules and of the plug-in wrappers (juce_audio_plugin_client).

macro(zelmo_add_shared_juce)
    add_subdirectory("${CMAKE_SOURCE_DIR}/cmake/juce-shared" "${CMAKE_BINARY_DIR}/juce-shared")
endmacro()

function(zelmo_use_shared_juce target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "KEEP")
    get_target_property(juce_modules juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    if(NOT juce_modules)
        set(juce_modules "${JUCE_MODULES_DIR}")
    endif()
    file(GLOB sources "${juce_modules}/*/*.cpp" "${juce_modules}/*/*.mm" "${juce_modules}/*/*.c")
    list(FILTER sources EXCLUDE REGEX "/juce_audio_plugin_client/")
    foreach(module IN LISTS arg_KEEP)
        list(FILTER sources EXCLUDE REGEX "/${module}/")
    endforeach()
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    # The copy carries no usage requirements of its own: each target has its modules' headers and
    # definitions from linking the modules as before.
    target_link_libraries(${target} PRIVATE $<LINK_ONLY:zelmo2_juce>)
endfunction()
