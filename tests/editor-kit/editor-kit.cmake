# The editor kit's tests: headless, on a message thread of their own.
file(GLOB editor_kit_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(editor_kit_tests ${editor_kit_test_sources})
halvo_target_defaults(editor_kit_tests)
target_link_libraries(editor_kit_tests PRIVATE halvo_editor_kit halvo_frame GTest::gtest)
gtest_discover_tests(editor_kit_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)

# The gallery must keep rendering every picture.
add_test(NAME kit_gallery_renders COMMAND kit_gallery ${CMAKE_CURRENT_BINARY_DIR}/kit-gallery)
set_tests_properties(kit_gallery_renders PROPERTIES TIMEOUT 120
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
