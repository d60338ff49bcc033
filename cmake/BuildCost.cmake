# What a build costs: ccache, precompiled headers and unity batches for every target of the
# project, set in one place (zelmo_apply_build_cost, called at the end of the root CMakeLists.txt
# once every target exists), so that targets added later get them without further edits.
#
# - Unity batches: the plug-in's library (Zelmo2, all of the product's code) compiles its sources
#   ZELMO_UNITY_BATCH at a time, the test programs (unit tests, host programs) theirs
#   ZELMO_TEST_UNITY_BATCH at a time (8 with clang, 16 with GCC, which reads them without
#   precompiled headers): most of a file's cost is reading the JUCE headers and
#   instantiating what they declare, which a batch does once. Each test file keeps its helpers in
#   a namespace of its own name, so that files of one batch never see each other's. The test
#   command's 32-bit and Windows builds, which only check that the plug-in builds, links, exports
#   and loads there, take larger batches of the library (scripts/test.sh).
# - Precompiled headers (ZELMO_PCH, on with clang): each target with a few sources of its own
#   precompiles the standard headers and the headers of the JUCE modules (and test frameworks) it
#   links, once. With GCC they cost more than they save: GCC's precompiled form of those headers
#   is about 350 MB, which every batch then maps and ccache hashes, at about the cost of reading
#   the headers again, and making it takes 20 to 45 s a target; GCC builds leave them out.
# - JUCE's module sources stay as they are: each is already one large translation unit, and each
#   defines configuration macros before its own headers, which a precompiled header would defeat.
# - ZELMO_PER_FILE=ON turns batches off: each file compiles on its own and must include what it
#   uses. One configuration of the test command (ThreadSanitizer, scripts/tsan.sh) builds that
#   way, so a missing include or a name that only resolves beside another file of its batch
#   still fails there. It precompiles only the headers that each file reads first anyway
#   (_zelmo_per_file_prefix_headers), which leaves that check as it is.

option(ZELMO_PER_FILE "Compile every source file on its own: no unity batches, only the precompiled headers each file reads first" OFF)
set(ZELMO_UNITY_BATCH 6 CACHE STRING "Source files per unity batch of the plug-in's library")
# Without precompiled headers (GCC) each test batch reads GoogleTest's and JUCE's headers anew, so
# the test programs take batches twice as large there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(zelmo_pch_default ON)
    set(zelmo_test_batch_default 8)
else()
    set(zelmo_pch_default OFF)
    set(zelmo_test_batch_default 16)
endif()
option(ZELMO_PCH "Precompiled headers of the JUCE and standard headers for targets of several sources" ${zelmo_pch_default})
set(ZELMO_TEST_UNITY_BATCH ${zelmo_test_batch_default} CACHE STRING "Source files per unity batch of the test programs")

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

# The headers in angle brackets that a file's preprocessing reads before any line of the project's
# own: the file's leading #include lines, followed into the project's headers ("...", found beside
# the including file or below the source folder), up to the first line that is not such an
# #include, #pragma once, a comment or blank. Appends them to the global property
# _ZELMO_LEADING; a line that ends the scan sets _ZELMO_LEADING_END.
function(_zelmo_scan_leading file)
    get_property(ended GLOBAL PROPERTY _ZELMO_LEADING_END)
    get_property(visited GLOBAL PROPERTY _ZELMO_LEADING_VISITED)
    if(ended OR file IN_LIST visited)
        return() # a header read a second time adds nothing: #pragma once
    endif()
    set_property(GLOBAL APPEND PROPERTY _ZELMO_LEADING_VISITED "${file}")
    get_filename_component(dir "${file}" DIRECTORY)
    file(READ "${file}" text)
    while(TRUE)
        string(REGEX REPLACE "^[ \t\r\n]+" "" text "${text}")
        if(text STREQUAL "")
            return() # the end of a header that holds only such lines
        elseif(text MATCHES "^/\\*")
            string(FIND "${text}" "*/" close)
            if(close LESS 0)
                break()
            endif()
            math(EXPR close "${close} + 2")
            string(SUBSTRING "${text}" ${close} -1 text)
            continue()
        elseif(text MATCHES "^//[^\n]*")
        elseif(text MATCHES "^#[ \t]*pragma[ \t]+once[ \t]*(//[^\n]*)?(\n|$)")
        elseif(text MATCHES "^#[ \t]*include[ \t]*<([^>\n]+)>[ \t]*(//[^\n]*)?(\n|$)")
            set_property(GLOBAL APPEND PROPERTY _ZELMO_LEADING "${CMAKE_MATCH_1}")
        elseif(text MATCHES "^#[ \t]*include[ \t]*\"([^\"\n]+)\"[ \t]*(//[^\n]*)?(\n|$)")
            set(header "")
            foreach(candidate IN ITEMS "${dir}/${CMAKE_MATCH_1}" "${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1}")
                if(EXISTS "${candidate}" AND NOT header)
                    get_filename_component(header "${candidate}" ABSOLUTE)
                endif()
            endforeach()
            string(LENGTH "${CMAKE_MATCH_0}" length)
            string(SUBSTRING "${text}" ${length} -1 text)
            if(NOT header MATCHES "^${CMAKE_SOURCE_DIR}/" OR header MATCHES "^${CMAKE_BINARY_DIR}/")
                break() # a generated or outside header: its content is not known here
            endif()
            _zelmo_scan_leading("${header}")
            get_property(ended GLOBAL PROPERTY _ZELMO_LEADING_END)
            if(ended)
                return()
            endif()
            continue()
        else()
            break()
        endif()
        string(LENGTH "${CMAKE_MATCH_0}" length)
        string(SUBSTRING "${text}" ${length} -1 text)
    endwhile()
    set_property(GLOBAL PROPERTY _ZELMO_LEADING_END TRUE)
endfunction()

# Per-file builds (ZELMO_PER_FILE) precompile only what changes nothing: for each file, the JUCE
# and standard headers that its preprocessing begins with (_zelmo_scan_leading), up to the last
# JUCE module header among them. Such a header, read precompiled before the file, is read at the
# same point and in the same order as the file itself reads it, so a file that uses what it does
# not include still fails. The files of <target> that begin with the same headers compile in an
# object library of their own with those headers precompiled and <target>'s settings, and
# <target> takes its objects; the other files stay as they are.
function(_zelmo_per_file_prefix_headers target own)
    set(keys)
    foreach(file IN LISTS own)
        set_property(GLOBAL PROPERTY _ZELMO_LEADING "")
        set_property(GLOBAL PROPERTY _ZELMO_LEADING_VISITED "")
        set_property(GLOBAL PROPERTY _ZELMO_LEADING_END FALSE)
        _zelmo_scan_leading("${file}")
        get_property(leading GLOBAL PROPERTY _ZELMO_LEADING)
        # A change to any file the scan read can change what the file begins with: it configures
        # the folder again.
        get_property(read GLOBAL PROPERTY _ZELMO_LEADING_VISITED)
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${read})
        set(prefix)
        set(kept)
        foreach(header IN LISTS leading)
            list(APPEND kept "${header}")
            if(header MATCHES "^juce_")
                set(prefix ${kept})
            endif()
        endforeach()
        if(NOT prefix)
            continue()
        endif()
        string(JOIN "," key ${prefix})
        string(MD5 key "${key}")
        if(NOT key IN_LIST keys)
            list(APPEND keys ${key})
            set(headers_${key} ${prefix})
        endif()
        list(APPEND files_${key} "${file}")
    endforeach()

    set(moved)
    set(index 0)
    foreach(key IN LISTS keys)
        # Making a precompiled header costs about two readings of its headers (clang).
        list(LENGTH files_${key} count)
        if(count LESS 4)
            continue()
        endif()
        math(EXPR index "${index} + 1")
        set(group ${target}_leading_${index})
        add_library(${group} OBJECT ${files_${key}})
        target_compile_definitions(${group} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
        target_include_directories(${group} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
        target_compile_options(${group} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
        foreach(property IN ITEMS POSITION_INDEPENDENT_CODE C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET
                                  VISIBILITY_INLINES_HIDDEN EXCLUDE_FROM_ALL)
            get_target_property(value ${target} ${property})
            if(NOT value STREQUAL "value-NOTFOUND")
                set_property(TARGET ${group} PROPERTY ${property} "${value}")
            endif()
        endforeach()
        set(pch)
        foreach(header IN LISTS headers_${key})
            list(APPEND pch "<${header}>")
        endforeach()
        target_precompile_headers(${group} PRIVATE ${pch})
        # Headers that the build generates (the embedded fonts) come from the targets <target> links.
        _zelmo_linked(${target} libraries)
        foreach(library IN LISTS libraries)
            if(TARGET ${library} AND NOT library MATCHES "::")
                add_dependencies(${group} ${library})
            endif()
        endforeach()
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${group}>)
        list(APPEND moved ${files_${key}})
    endforeach()

    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(kept)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        if(NOT path IN_LIST moved)
            list(APPEND kept "${source}")
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept})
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
            _zelmo_per_file_prefix_headers(${target} "${own}")
            continue()
        endif()
        # A precompiled header pays off from a few sources on; one source gains nothing.
        if(ZELMO_PCH AND own_count GREATER_EQUAL 3)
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
