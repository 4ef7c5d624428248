# Tests of the processor frame every plug-in derives from.
add_executable(frame_tests
    ${CMAKE_CURRENT_LIST_DIR}/LayoutRulesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NonFiniteInputTest.cpp)
halvo_target_defaults(frame_tests)
target_link_libraries(frame_tests PRIVATE halvo_frame GTest::gtest GTest::gtest_main)
gtest_discover_tests(frame_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The channel-editor frame, headless on a message thread of the test's own.
add_executable(editor_frame_tests
    ${CMAKE_CURRENT_LIST_DIR}/ChannelEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(editor_frame_tests)
target_link_libraries(editor_frame_tests PRIVATE halvo_editor_frame GTest::gtest)
gtest_discover_tests(editor_frame_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)

# The editor pictures must keep rendering.
add_test(NAME editor_shots_render COMMAND editor_shots ${CMAKE_CURRENT_BINARY_DIR}/editor-shots)
set_tests_properties(editor_shots_render PROPERTIES TIMEOUT 120
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
