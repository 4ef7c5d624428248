# The test host: built .vst3 bundles loaded through JUCE's VST3 host, as a DAW loads them. Every
# plug-in's bundle tests (tests/plugins/<name>/*BundleTest.cpp) go into bundle_tests.

# Every bundle of this build, by plug-in target, for bundleFile().
set(halvo_bundle_targets)
set(halvo_bundle_table "")
get_property(halvo_plugin_dirs DIRECTORY ${PROJECT_SOURCE_DIR}/plugins PROPERTY SUBDIRECTORIES)
foreach(dir ${halvo_plugin_dirs})
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${dir_targets})
        if(target MATCHES "^(.+)_VST3$")
            list(APPEND halvo_bundle_targets ${target})
            string(APPEND halvo_bundle_table
                "    { \"${CMAKE_MATCH_1}\", R\"(\$<GENEX_EVAL:\$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>)\" },\n")
        endif()
    endforeach()
endforeach()

file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/host/BundlePaths.cpp CONTENT
"#include \"tests/host/BundlePaths.h\"

namespace
{
struct BundleEntry { const char* target; const char* path; };

const BundleEntry bundles[] = {
${halvo_bundle_table}    { nullptr, nullptr }
};
} // namespace

juce::File bundleFile (const juce::String& pluginTarget)
{
    for (auto* entry = bundles; entry->target != nullptr; ++entry)
        if (pluginTarget == entry->target)
            return juce::File (juce::CharPointer_UTF8 (entry->path));

    return {};
}
")

# The library brings the test main: it owns the MessageManager the hosted plug-ins talk through.
add_library(halvo_test_host STATIC
    ${CMAKE_CURRENT_LIST_DIR}/BundleHost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BundleHost.h
    ${CMAKE_CURRENT_LIST_DIR}/BundlePaths.h
    ${CMAKE_CURRENT_LIST_DIR}/BundleTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BundleTestSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/LinkedSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinkedSession.h
    ${CMAKE_CURRENT_LIST_DIR}/KitSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KitSession.h
    ${CMAKE_CURRENT_LIST_DIR}/NeutralSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/BundleTestMain.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/host/BundlePaths.cpp)
halvo_target_defaults(halvo_test_host)
target_include_directories(halvo_test_host PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(halvo_test_host PUBLIC halvo_juce halvo_engine halvo_test_kit GTest::gtest ${CMAKE_DL_LIBS})

file(GLOB bundle_test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/plugins/*/*BundleTest.cpp)
if(bundle_test_sources)
    add_executable(bundle_tests ${bundle_test_sources})
    halvo_target_defaults(bundle_tests)
    target_link_libraries(bundle_tests PRIVATE halvo_test_host)
    # The test process plays the other instances of the suite: it maps the bundles' link segment.
    target_link_libraries(bundle_tests PRIVATE halvo_engine)
    if(halvo_bundle_targets)
        add_dependencies(bundle_tests ${halvo_bundle_targets})
    endif()
    gtest_discover_tests(bundle_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
