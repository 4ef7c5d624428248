# The hi-hat/cymbal plug-in's own modules, tested on buffers.
add_executable(hihat_dsp_tests ${CMAKE_CURRENT_LIST_DIR}/NevadaTamerTest.cpp)
halvo_target_defaults(hihat_dsp_tests)
target_link_libraries(hihat_dsp_tests PRIVATE halvo_hihat_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(hihat_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
