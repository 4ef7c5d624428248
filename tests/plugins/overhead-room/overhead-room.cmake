# Module tests of the overhead/room plug-in's shared dynamics and grit modules.
file(GLOB overhead_dsp_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Test.cpp)
list(FILTER overhead_dsp_test_sources EXCLUDE REGEX "BundleTest\\.cpp$")
add_executable(overhead_dsp_tests ${overhead_dsp_test_sources})
halvo_target_defaults(overhead_dsp_tests)
target_link_libraries(overhead_dsp_tests PRIVATE halvo_overhead_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(overhead_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
