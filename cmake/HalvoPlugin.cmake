# One VST3 bundle of the suite. Every bundle shares the manufacturer code, version and category;
# the JUCE modules come precompiled from halvo_juce, only the VST3 wrapper is compiled per bundle.
#
#   halvo_add_plugin(<target> PRODUCT_NAME "Halvoro Tom" PLUGIN_CODE Htm1 SOURCES ... [LIBRARIES ...]
#                    [PLUGIN_NAME "..."])
#
# PRODUCT_NAME names the bundle's files, so it must be a valid file name; PLUGIN_NAME, what the
# host shows, defaults to it and may hold characters a file name cannot (a "/").
function(halvo_add_plugin target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;PLUGIN_NAME;PLUGIN_CODE" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_PLUGIN_NAME)
        set(ARG_PLUGIN_NAME "${ARG_PRODUCT_NAME}")
    endif()
    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        PLUGIN_NAME "${ARG_PLUGIN_NAME}"
        COMPANY_NAME "Halvoro"
        BUNDLE_ID "fi.halvoro.${target}"
        PLUGIN_MANUFACTURER_CODE Hlvr
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        VERSION 1.4.9
        FORMATS VST3
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES Fx Drums
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    halvo_target_defaults(${target})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} halvo_engine halvo_resources halvo_juce)
    add_dependencies(halvo_bundles ${target}_VST3)
    set_target_properties(${target}_VST3 PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${target}_VST3 PRIVATE -fno-gnu-unique)
    # Hidden visibility cannot reach the standard library's template instances, which default to
    # public: the export list leaves a bundle with its entry points only, so no two bundles in a
    # host can bind to each other's code or data.
    target_link_options(${target}_VST3 PRIVATE
        "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/bundle-exports.map")
    set_property(TARGET ${target}_VST3 APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/bundle-exports.map)
endfunction()

# Every bundle of the suite, for the install script.
if(NOT TARGET halvo_bundles)
    add_custom_target(halvo_bundles)
endif()
