# Helpers of the in-process tests. The allocation counter replaces malloc in the executables that
# link it, and only there.
add_library(halvo_test_allocations STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.h)
halvo_target_defaults(halvo_test_allocations)
target_include_directories(halvo_test_allocations PUBLIC ${PROJECT_SOURCE_DIR})
