# ccache when present. juce_core expands __DATE__ and __TIME__, so without time_macros nothing of
# it would ever be cached; the base dir and no-hash-dir let every checkout and build folder share
# one cache.
find_program(HALVO_CCACHE ccache)
if(HALVO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=true
        ${HALVO_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
