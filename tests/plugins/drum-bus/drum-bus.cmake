# Module tests of the drum bus's dynamics and crossover modules.
file(GLOB bus_dsp_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Test.cpp)
list(FILTER bus_dsp_test_sources EXCLUDE REGEX "BundleTest\\.cpp$")
add_executable(bus_dsp_tests ${bus_dsp_test_sources})
halvo_target_defaults(bus_dsp_tests)
target_link_libraries(bus_dsp_tests PRIVATE halvo_bus_dsp GTest::gtest GTest::gtest_main)
gtest_discover_tests(bus_dsp_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
