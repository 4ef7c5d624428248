# The snare bottom's editor, headless on a message thread of the test's own.
add_executable(bottom_editor_tests
    ${CMAKE_CURRENT_LIST_DIR}/BottomEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(bottom_editor_tests)
target_link_libraries(bottom_editor_tests PRIVATE halvo_bottom GTest::gtest)
gtest_discover_tests(bottom_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
