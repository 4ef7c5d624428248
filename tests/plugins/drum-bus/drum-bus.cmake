# Module tests of the drum bus's dynamics, crossovers and kick separator.
add_executable(bus_dsp_tests
    ${CMAKE_CURRENT_LIST_DIR}/BdThruSeparatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BusCrossoversTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BusDynamicsTest.cpp)
halvo_target_defaults(bus_dsp_tests)
target_link_libraries(bus_dsp_tests PRIVATE halvo_bus_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(bus_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# In-process tests of the drum bus's processor and chain.
add_executable(bus_chain_tests ${CMAKE_CURRENT_LIST_DIR}/BusChainTest.cpp)
halvo_target_defaults(bus_chain_tests)
target_link_libraries(bus_chain_tests PRIVATE halvo_bus halvo_test_allocations GTest::gtest GTest::gtest_main)
gtest_discover_tests(bus_chain_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The drum bus's editor, headless on a message thread of the test's own.
add_executable(bus_editor_tests
    ${CMAKE_CURRENT_LIST_DIR}/BusEditorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor-kit/KitTestMain.cpp)
halvo_target_defaults(bus_editor_tests)
target_link_libraries(bus_editor_tests PRIVATE halvo_bus GTest::gtest)
gtest_discover_tests(bus_editor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu)
