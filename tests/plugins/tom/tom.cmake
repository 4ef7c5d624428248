# In-process tests of the tom's processor and chain.
add_executable(tom_chain_tests ${CMAKE_CURRENT_LIST_DIR}/TomChainTest.cpp)
halvo_target_defaults(tom_chain_tests)
target_link_libraries(tom_chain_tests PRIVATE halvo_tom halvo_test_allocations GTest::gtest GTest::gtest_main)
gtest_discover_tests(tom_chain_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The tom's editor, headless on a message thread of the test's own.
add_executable(tom_editor_tests
    ${CMAKE_CURRENT_LIST_DIR}/TomEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(tom_editor_tests)
target_link_libraries(tom_editor_tests PRIVATE halvo_tom GTest::gtest)
gtest_discover_tests(tom_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
