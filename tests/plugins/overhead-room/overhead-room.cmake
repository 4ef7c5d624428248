# Module tests of the overhead/room plug-in's shared modules, and in-process tests of its processor
# and chain (the bundle tests go into bundle_tests).
file(GLOB overhead_dsp_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Test.cpp)
list(FILTER overhead_dsp_test_sources EXCLUDE REGEX "(BundleTest|ChainTest|EditorTest)\\.cpp$")
add_executable(overhead_dsp_tests ${overhead_dsp_test_sources})
halvo_target_defaults(overhead_dsp_tests)
target_link_libraries(overhead_dsp_tests PRIVATE halvo_overhead_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(overhead_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

file(GLOB overhead_chain_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*ChainTest.cpp)
if(overhead_chain_test_sources)
    add_executable(overhead_chain_tests ${overhead_chain_test_sources})
    halvo_target_defaults(overhead_chain_tests)
    target_link_libraries(overhead_chain_tests PRIVATE halvo_overhead halvo_test_allocations GTest::gtest GTest::gtest_main)
    gtest_discover_tests(overhead_chain_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

# The overhead/room's editor, headless on a message thread of the test's own.
add_executable(overhead_editor_tests
    ${CMAKE_CURRENT_LIST_DIR}/OverheadEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(overhead_editor_tests)
target_link_libraries(overhead_editor_tests PRIVATE halvo_overhead GTest::gtest)
gtest_discover_tests(overhead_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
