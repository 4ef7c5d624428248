# The JUCE modules are compiled once into halvo_juce, which every plug-in, test and benchmark links;
# a plug-in then costs only its own sources.

set(HALVO_JUCE_DEFINITIONS
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JucePlugin_Enable_ARA=0
    # The test host loads the built bundles through the same modules; the plug-ins never use
    # the hosting code, and the VST3 wrapper is made to live beside it.
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1)

# The engine's own transforms (RealFft) run on Debian's single-precision FFTW, linked as an
# ordinary shared library: libfftw3f.so.3 and libfftw3f_threads.so.3 at run time. JUCE itself is
# not switched to FFTW: its FFTW plans take heap memory on every real transform of 256 points or
# more, which the audio thread must never do. Off only to measure the framework's fallback.
option(HALVO_USE_FFTW "Engine transforms on FFTW" ON)
if(HALVO_USE_FFTW)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(HALVO_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
    find_library(HALVO_FFTW3F_THREADS fftw3f_threads REQUIRED)
endif()

add_library(halvo_juce STATIC)
target_link_libraries(halvo_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_dsp
        juce::juce_cryptography
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
        juce::juce_recommended_config_flags
    PUBLIC
        # Debian links libpng and libjpeg only inside juce_add_* targets.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(halvo_juce PUBLIC ${HALVO_JUCE_DEFINITIONS})
# Static locals of inline functions (the standard library's too) must not become GNU_UNIQUE:
# a bundle holding such a symbol can never be unloaded and shares it with the other bundles.
target_compile_options(halvo_juce PRIVATE -fno-gnu-unique)

# Re-export what the module targets give their users, without their sources.
target_compile_definitions(halvo_juce INTERFACE
    $<TARGET_PROPERTY:halvo_juce,COMPILE_DEFINITIONS>)
target_include_directories(halvo_juce INTERFACE
    $<TARGET_PROPERTY:halvo_juce,INCLUDE_DIRECTORIES>)

# Plain C++ flags of every target of ours (engine, kit, plug-ins, tests). No fast-math anywhere:
# several modules depend on NaN behaving as IEEE says.
function(halvo_target_defaults target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_features(${target} PUBLIC cxx_std_17)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -fno-gnu-unique)
endfunction()
