# The snare's own modules, tested on buffers.
add_executable(snare_dsp_tests ${CMAKE_CURRENT_LIST_DIR}/SnareModulesTest.cpp)
halvo_target_defaults(snare_dsp_tests)
target_link_libraries(snare_dsp_tests PRIVATE halvo_snare_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(snare_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
