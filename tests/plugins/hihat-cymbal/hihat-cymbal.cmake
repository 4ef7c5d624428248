# The hi-hat/cymbal plug-in's own modules, tested on buffers, and in-process tests of its processor
# and chain (the bundle tests go into bundle_tests).
add_executable(hihat_dsp_tests ${CMAKE_CURRENT_LIST_DIR}/NevadaTamerTest.cpp)
halvo_target_defaults(hihat_dsp_tests)
target_link_libraries(hihat_dsp_tests PRIVATE halvo_hihat_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(hihat_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

add_executable(hihat_chain_tests ${CMAKE_CURRENT_LIST_DIR}/HihatChainTest.cpp)
halvo_target_defaults(hihat_chain_tests)
target_link_libraries(hihat_chain_tests PRIVATE halvo_hihat halvo_test_allocations GTest::gtest GTest::gtest_main)
gtest_discover_tests(hihat_chain_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The hi-hat's editor, headless on a message thread of the test's own.
add_executable(hihat_editor_tests
    ${CMAKE_CURRENT_LIST_DIR}/HihatEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(hihat_editor_tests)
target_link_libraries(hihat_editor_tests PRIVATE halvo_hihat GTest::gtest)
gtest_discover_tests(hihat_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
