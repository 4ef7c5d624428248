# Tests of the processor frame every plug-in derives from.
add_executable(frame_tests ${CMAKE_CURRENT_LIST_DIR}/LayoutRulesTest.cpp)
halvo_target_defaults(frame_tests)
target_link_libraries(frame_tests PRIVATE halvo_frame GTest::gtest GTest::gtest_main)
gtest_discover_tests(frame_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
