# The snare's own modules, tested on buffers.
add_executable(snare_dsp_tests ${CMAKE_CURRENT_LIST_DIR}/SnareModulesTest.cpp)
halvo_target_defaults(snare_dsp_tests)
target_link_libraries(snare_dsp_tests PRIVATE halvo_snare_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(snare_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The snare's editor, headless on a message thread of the test's own.
add_executable(snare_editor_tests
    ${CMAKE_CURRENT_LIST_DIR}/SnareEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(snare_editor_tests)
target_link_libraries(snare_editor_tests PRIVATE halvo_snare GTest::gtest)
gtest_discover_tests(snare_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
