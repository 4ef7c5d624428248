# Two stand-in bundles built from the engine with the plug-ins' flags, and the test that loads
# both into one process.
set(link_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures)

foreach(bundle a b)
    add_library(link_bundle_${bundle} SHARED ${link_fixtures}/LinkBundle.cpp)
    halvo_target_defaults(link_bundle_${bundle})
    target_link_libraries(link_bundle_${bundle} PRIVATE halvo_engine)
endforeach()

add_executable(link_bundle_tests ${link_fixtures}/TwoBundlesTest.cpp)
halvo_target_defaults(link_bundle_tests)
target_link_libraries(link_bundle_tests PRIVATE GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS} rt)
target_compile_definitions(link_bundle_tests PRIVATE
    LINK_BUNDLE_A="$<TARGET_FILE:link_bundle_a>"
    LINK_BUNDLE_B="$<TARGET_FILE:link_bundle_b>")
add_dependencies(link_bundle_tests link_bundle_a link_bundle_b)
gtest_discover_tests(link_bundle_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
