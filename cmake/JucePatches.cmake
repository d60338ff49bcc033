# JUCE's modules as every configuration of this project compiles them (native, sanitizers,
# ThreadSanitizer, fuzzing, i386, Windows): a copy of the system's JUCE 7.0.5 modules in the build
# folder with the project's own changes (cmake/juce-patches/*.patch, applied in name order) made to
# it, found through a copy of JUCE's package file that names the copy. The system files stay as
# they are. The copy is made anew when a patch or the system's JUCE changes; a patch that no longer
# applies exactly stops the configuration.
macro(zelmo_prepare_juce)
    file(GLOB _zelmo_juce_config
        /usr/lib/*/cmake/JUCE-7.0.5/JUCEConfig.cmake /usr/lib/cmake/JUCE-7.0.5/JUCEConfig.cmake)
    if(NOT _zelmo_juce_config)
        message(FATAL_ERROR "JUCE 7.0.5 (Debian packages juce-modules-source and libjuce-dev) is missing")
    endif()
    list(GET _zelmo_juce_config 0 _zelmo_juce_config)
    get_filename_component(_zelmo_juce_config_dir "${_zelmo_juce_config}" DIRECTORY)
    file(READ "${_zelmo_juce_config}" _zelmo_text)
    if(NOT _zelmo_text MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
        message(FATAL_ERROR "${_zelmo_juce_config} does not name JUCE's module folder")
    endif()
    set(_zelmo_juce_src "${CMAKE_MATCH_1}")

    find_program(ZELMO_PATCH_PROGRAM patch)
    if(NOT ZELMO_PATCH_PROGRAM)
        message(FATAL_ERROR "The patch program (Debian package patch) is missing")
    endif()

    set(_zelmo_juce_copy "${CMAKE_BINARY_DIR}/juce-patched")
    file(GLOB _zelmo_patches "${CMAKE_SOURCE_DIR}/cmake/juce-patches/*.patch")
    list(SORT _zelmo_patches)
    file(TIMESTAMP "${_zelmo_juce_config}" _zelmo_stamp)
    string(APPEND _zelmo_stamp " ${_zelmo_juce_src}")
    foreach(_zelmo_patch IN LISTS _zelmo_patches)
        file(SHA256 "${_zelmo_patch}" _zelmo_hash)
        string(APPEND _zelmo_stamp " ${_zelmo_hash}")
    endforeach()
    set(_zelmo_stamp_file "${_zelmo_juce_copy}/patches.stamp")
    set(_zelmo_old_stamp "")
    if(EXISTS "${_zelmo_stamp_file}")
        file(READ "${_zelmo_stamp_file}" _zelmo_old_stamp)
    endif()

    if(NOT _zelmo_old_stamp STREQUAL _zelmo_stamp)
        file(REMOVE_RECURSE "${_zelmo_juce_copy}")
        file(COPY "${_zelmo_juce_src}/" DESTINATION "${_zelmo_juce_copy}/modules")
        foreach(_zelmo_patch IN LISTS _zelmo_patches)
            execute_process(
                COMMAND "${ZELMO_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        --reject-file=- -i "${_zelmo_patch}"
                WORKING_DIRECTORY "${_zelmo_juce_copy}/modules"
                RESULT_VARIABLE _zelmo_result
                OUTPUT_VARIABLE _zelmo_output
                ERROR_VARIABLE _zelmo_output)
            if(NOT _zelmo_result EQUAL 0)
                file(REMOVE_RECURSE "${_zelmo_juce_copy}")
                get_filename_component(_zelmo_patch_name "${_zelmo_patch}" NAME)
                message(FATAL_ERROR "The JUCE patch ${_zelmo_patch_name} no longer applies to ${_zelmo_juce_src}:\n"
                                    "${_zelmo_output}")
            endif()
        endforeach()
        file(WRITE "${_zelmo_stamp_file}" "${_zelmo_stamp}")
    endif()

    string(REPLACE "${_zelmo_juce_src}" "${_zelmo_juce_copy}/modules" _zelmo_text "${_zelmo_text}")
    string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}/LV2_HELPER.cmake" "${_zelmo_juce_config_dir}/LV2_HELPER.cmake"
                   _zelmo_text "${_zelmo_text}")
    file(WRITE "${_zelmo_juce_copy}/cmake/JUCEConfig.cmake" "${_zelmo_text}")
    configure_file("${_zelmo_juce_config_dir}/JUCEConfigVersion.cmake"
                   "${_zelmo_juce_copy}/cmake/JUCEConfigVersion.cmake" COPYONLY)
    set(JUCE_DIR "${_zelmo_juce_copy}/cmake" CACHE PATH "JUCE package (the build folder's patched copy)" FORCE)
endmacro()
