# Helpers of the in-process tests. The allocation counter replaces malloc in the executables that
# link it, and only there.
add_library(halvo_test_allocations STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.h)
halvo_target_defaults(halvo_test_allocations)
target_include_directories(halvo_test_allocations PUBLIC ${PROJECT_SOURCE_DIR})

# A drum kit in a room, every microphone hearing every drum: the sync tests' full-kit material.
add_library(halvo_test_kit STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DrumKit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrumKit.h)
halvo_target_defaults(halvo_test_kit)
target_include_directories(halvo_test_kit PUBLIC ${PROJECT_SOURCE_DIR})
