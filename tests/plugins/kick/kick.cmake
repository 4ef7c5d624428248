# The kick's module records.
add_executable(kick_dsp_tests
    ${CMAKE_CURRENT_LIST_DIR}/ClickPathsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BodyBlastDuckTest.cpp)
halvo_target_defaults(kick_dsp_tests)
target_link_libraries(kick_dsp_tests PRIVATE halvo_kick_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(kick_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The kick processor in-process: its chain, its link traffic.
add_executable(kick_chain_tests ${CMAKE_CURRENT_LIST_DIR}/KickChainTest.cpp)
halvo_target_defaults(kick_chain_tests)
target_link_libraries(kick_chain_tests PRIVATE halvo_kick halvo_test_allocations GTest::gtest GTest::gtest_main)
gtest_discover_tests(kick_chain_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The kick's editor, headless on a message thread of the test's own.
add_executable(kick_editor_tests
    ${CMAKE_CURRENT_LIST_DIR}/KickEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(kick_editor_tests)
target_link_libraries(kick_editor_tests PRIVATE halvo_kick GTest::gtest)
gtest_discover_tests(kick_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
