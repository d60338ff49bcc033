# FST headers for the test hosts (zelmo2_host, zelmo2_smoke_host).
#
# JUCE's VST2 hosting code sizes speaker arrangements as if the struct held eight speakers
# inline; FST declares a flexible array. The hosts are built against a local copy of the FST
# headers with the fixed array (and the pin-properties struct padded to its original size);
# the field offsets stay the same. The copy also gives the pin-property flags the values hosts
# read them with (FST leaves them 0, so a host built on it could never see an active or stereo
# pin). The plug-ins keep the plain FST headers.
#
# zelmo_host_fst_headers(<target>) writes the copy once per build folder and puts it on the
# target's include path ahead of the system headers.

function(zelmo_host_fst_headers target)
    set(dir "${CMAKE_BINARY_DIR}/hostfst")

    get_property(written GLOBAL PROPERTY ZELMO_HOST_FST_WRITTEN)
    if(NOT written)
        # A build machine's header also in cross builds, whose search is confined to the target's root.
        find_file(ZELMO_FST_HEADER pluginterfaces/fst/fst.h NO_CMAKE_FIND_ROOT_PATH REQUIRED)
        file(READ "${ZELMO_FST_HEADER}" text)
        string(REPLACE "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];" text "${text}")
        string(REPLACE "  char shortLabel[8];\n} FST_UNKNOWN(t_fstPinProperties);"
                       "  char shortLabel[8];\n  char _hostPadding[48];\n} FST_UNKNOWN(t_fstPinProperties);" text "${text}")
        # Without both changes the host overruns heap blocks; refuse to build rather than crash later.
        string(FIND "${text}" "t_fstSpeakerProperties speakers[8];" speakersAt)
        string(FIND "${text}" "char _hostPadding[48];" paddingAt)
        if(speakersAt EQUAL -1 OR paddingAt EQUAL -1)
            message(FATAL_ERROR "The FST header changed: the host's fixed-size speaker array or pin padding could not be applied")
        endif()
        foreach(flag IN ITEMS "PinIsActive 0" "PinIsStereo 1" "PinUseSpeaker 2")
            string(REPLACE " " ";" flag "${flag}")
            list(GET flag 0 name)
            list(GET flag 1 bit)
            string(FIND "${text}" "FST_FLAG_UNKNOWN(${name})," flagAt)
            if(flagAt EQUAL -1)
                message(FATAL_ERROR "The FST header changed: the pin flag ${name} could not be given its value")
            endif()
            string(REPLACE "FST_FLAG_UNKNOWN(${name})," "FST_FLAG(${name}, ${bit})," text "${text}")
        endforeach()
        file(WRITE "${dir}/pluginterfaces/fst/fst.h" "${text}")
        file(WRITE "${dir}/pluginterfaces/vst2.x/aeffect.h" "#pragma once\n#define FST2VST 1\n#include <pluginterfaces/fst/fst.h>\n")
        file(WRITE "${dir}/pluginterfaces/vst2.x/aeffectx.h" "#pragma once\n#define FST2VST 1\n#include <pluginterfaces/fst/fst.h>\n")
        set_property(GLOBAL PROPERTY ZELMO_HOST_FST_WRITTEN TRUE)
    endif()

    target_include_directories(${target} BEFORE PRIVATE "${dir}")
endfunction()
