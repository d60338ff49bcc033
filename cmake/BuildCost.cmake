# What a build costs: ccache, precompiled headers and unity batches for every target of the
# project, set in one place (zelmo_apply_build_cost, called at the end of the root CMakeLists.txt
# once every target exists), so that targets added later get them without further edits.
#
# - Precompiled headers: each target with a few sources of its own precompiles the standard
#   headers and the headers of the JUCE modules (and test frameworks) it links, once, instead of
#   parsing them again in every source file.
# - Unity batches: the plug-in's library (Zelmo2, all of the product's code) compiles its sources
#   ZELMO_UNITY_BATCH at a time, the test programs (unit tests, host programs) theirs
#   ZELMO_TEST_UNITY_BATCH at a time: most of a test file's cost is instantiating what the
#   precompiled header declares, which a batch does once. Each test file keeps its helpers in a
#   namespace of its own name, so that files of one batch never see each other's.
# - JUCE's module sources stay as they are: each is already one large translation unit, and each
#   defines configuration macros before its own headers, which a precompiled header would defeat.
# - ZELMO_PER_FILE=ON turns both off: each file compiles on its own and must include what it
#   uses. One configuration of the test command (ThreadSanitizer, scripts/tsan.sh) builds that
#   way, so a missing include or a name that only resolves beside another file of its batch
#   still fails there.

option(ZELMO_PER_FILE "Compile every source file on its own: no precompiled headers, no unity batches" OFF)
set(ZELMO_UNITY_BATCH 6 CACHE STRING "Source files per unity batch of the plug-in's library")
set(ZELMO_TEST_UNITY_BATCH 8 CACHE STRING "Source files per unity batch of the test programs")

# ccache accepts precompiled headers only with these sloppiness settings; the launcher sets them
# for each call, so every build (the test command's, CI's, a manual one) gets them.
macro(zelmo_setup_ccache)
    find_program(CCACHE_PROGRAM ccache)
    if(CCACHE_PROGRAM)
        set(ZELMO_CCACHE_LAUNCHER "${CMAKE_COMMAND}" -E env
            "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
            "${CCACHE_PROGRAM}")
        set(CMAKE_C_COMPILER_LAUNCHER ${ZELMO_CCACHE_LAUNCHER})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${ZELMO_CCACHE_LAUNCHER})
    endif()
endmacro()

# Every build-system target below a folder, subfolders included.
function(_zelmo_targets_below dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _zelmo_targets_below("${sub}" sub_targets)
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries a target links directly or through the project's own interface targets.
function(_zelmo_linked target out)
    set(result)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs)
        set(libs)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
        if(NOT libs)
            set(libs)
        endif()
    endif()
    foreach(lib IN LISTS libs)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        list(APPEND result "${lib}")
        # The project's own targets pass on what they link (zelmo2_usage, Zelmo2).
        if(TARGET ${lib} AND NOT lib MATCHES "::")
            get_target_property(imported ${lib} IMPORTED)
            if(NOT imported)
                _zelmo_linked(${lib} inner)
                list(APPEND result ${inner})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# The headers a target precompiles: the standard library's, then those of the JUCE modules and
# test frameworks it links.
function(_zelmo_pch_headers target out)
    set(headers
        <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <limits> <map>
        <memory> <mutex> <optional> <set> <string> <thread> <unordered_map> <utility> <vector>)
    _zelmo_linked(${target} libs)
    foreach(lib IN LISTS libs)
        if(lib MATCHES "juce_audio_plugin_client|juce_recommended")
            continue()
        elseif(lib MATCHES "^juce::(juce_[a-z_]+)$")
            list(APPEND headers "<${CMAKE_MATCH_1}/${CMAKE_MATCH_1}.h>")
        elseif(lib STREQUAL "GTest::gtest" OR lib STREQUAL "GTest::GTest")
            list(APPEND headers <gtest/gtest.h>)
        elseif(lib STREQUAL "GTest::gmock")
            list(APPEND headers <gmock/gmock.h>)
        elseif(lib STREQUAL "benchmark::benchmark")
            list(APPEND headers <benchmark/benchmark.h>)
        endif()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    set(${out} ${headers} PARENT_SCOPE)
endfunction()

function(zelmo_apply_build_cost)
    # JUCE's module sources (wherever the modules are: Debian's folder or a patched copy).
    get_target_property(juce_modules juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    if(NOT juce_modules)
        set(juce_modules "${JUCE_MODULES_DIR}")
    endif()

    _zelmo_targets_below("${CMAKE_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        set(own)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_dir}")
            if(path MATCHES "\\.(cpp|cc|cxx)$"
               AND path MATCHES "^${CMAKE_SOURCE_DIR}/"
               AND NOT path MATCHES "^${CMAKE_BINARY_DIR}/"
               AND NOT path MATCHES "^${juce_modules}/")
                list(APPEND own "${path}")
            endif()
        endforeach()
        list(LENGTH own own_count)
        if(own_count EQUAL 0)
            continue()
        endif()

        # JUCE's sources reach the target through the modules it links.
        file(GLOB juce_sources "${juce_modules}/*/*.cpp" "${juce_modules}/*/*.mm" "${juce_modules}/*/*.c")
        set_source_files_properties(${juce_sources} TARGET_DIRECTORY ${target} PROPERTIES
            SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)

        if(ZELMO_PER_FILE)
            continue()
        endif()
        # A precompiled header pays off from a few sources on; one source gains nothing.
        if(own_count GREATER_EQUAL 3)
            _zelmo_pch_headers(${target} headers)
            target_precompile_headers(${target} PRIVATE ${headers})
        endif()
        if(target STREQUAL "Zelmo2")
            set_target_properties(${target} PROPERTIES
                UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${ZELMO_UNITY_BATCH})
        elseif(own_count GREATER_EQUAL 3)
            set_target_properties(${target} PROPERTIES
                UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${ZELMO_TEST_UNITY_BATCH})
            # Inside a batch GCC takes each test file for a header and warns of every test class
            # whose fixture lives in the file's anonymous namespace, as the files intend.
            target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        endif()
    endforeach()
endfunction()

# A GoogleTest program as <shards> CTest tests, <name>_1 .. <name>_<shards>, each running its share
# of the cases (GoogleTest's own sharding) in a process of its own. The host-level cases spend most
# of their time waiting on rendering threads and timeouts rather than computing, so shards side by
# side finish well before one process that runs them all in turn, even on two cores.
function(zelmo_add_sharded_test name shards)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMMAND")
    foreach(index RANGE 1 ${shards})
        math(EXPR zero_based "${index} - 1")
        add_test(NAME ${name}_${index} COMMAND ${arg_COMMAND})
        set_tests_properties(${name}_${index} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${zero_based}")
    endforeach()
endfunction()
