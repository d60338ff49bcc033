# The editor's embedded typefaces (Rubik 300-700, Audiowide 400; OFL 1.1), fetched by
# scripts/fetch_fonts.sh into resources/fonts/fetched/ and checked there against
# resources/fonts/fonts.sha256. They become the binary-data target Zelmo2Fonts (namespace
# ZelmoFonts), which the plug-in's library links.
set(ZELMO_FONT_DIR "${CMAKE_SOURCE_DIR}/resources/fonts/fetched")
file(STRINGS "${CMAKE_SOURCE_DIR}/resources/fonts/fonts.sha256" ZELMO_FONT_SUMS)
set(ZELMO_FONT_FILES)
foreach(ZELMO_LINE IN LISTS ZELMO_FONT_SUMS)
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" ZELMO_MATCH "${ZELMO_LINE}")
    set(ZELMO_SUM "${CMAKE_MATCH_1}")
    set(ZELMO_FILE "${ZELMO_FONT_DIR}/${CMAKE_MATCH_2}")
    if(NOT EXISTS "${ZELMO_FILE}")
        message(FATAL_ERROR "Font file ${ZELMO_FILE} is missing: run scripts/fetch_fonts.sh (scripts/setup.sh runs it).")
    endif()
    file(SHA256 "${ZELMO_FILE}" ZELMO_ACTUAL)
    if(NOT ZELMO_ACTUAL STREQUAL ZELMO_SUM)
        message(FATAL_ERROR "Font file ${ZELMO_FILE} does not match resources/fonts/fonts.sha256: run scripts/fetch_fonts.sh again.")
    endif()
    if(ZELMO_FILE MATCHES "\\.ttf$")
        list(APPEND ZELMO_FONT_FILES "${ZELMO_FILE}")
    endif()
endforeach()

juce_add_binary_data(Zelmo2Fonts NAMESPACE ZelmoFonts HEADER_NAME ZelmoFonts.h SOURCES ${ZELMO_FONT_FILES})
set_target_properties(Zelmo2Fonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Zelmo2 PRIVATE Zelmo2Fonts)

# The typefaces' licence texts ship with the plug-in: inside the VST3 bundle and beside the VST2 file.
set(ZELMO_FONT_LICENCES "${ZELMO_FONT_DIR}/LICENSE_FONT.Rubik" "${ZELMO_FONT_DIR}/LICENSE_FONT.Audiowide")
get_target_property(ZELMO_FONTS_VST3_BUNDLE Zelmo2_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(ZELMO_FONTS_VST2_FILE Zelmo2_VST JUCE_PLUGIN_ARTEFACT_FILE)
get_filename_component(ZELMO_FONTS_VST2_DIR "${ZELMO_FONTS_VST2_FILE}" DIRECTORY)
add_custom_command(TARGET Zelmo2_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZELMO_FONTS_VST3_BUNDLE}/Contents/Resources"
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELMO_FONT_LICENCES} "${ZELMO_FONTS_VST3_BUNDLE}/Contents/Resources/"
    VERBATIM)
add_custom_command(TARGET Zelmo2_VST POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELMO_FONT_LICENCES} "${ZELMO_FONTS_VST2_DIR}/"
    VERBATIM)
