# Every clean clone compiles every source. With ccache installed, a source whose preprocessed
# text, flags and compiler match an earlier build's comes from the cache instead. Paths are
# taken relative to the checkout, so clones in other folders share one cache.
find_program(NORVANE_CCACHE ccache)
if(NORVANE_CCACHE)
  set(NORVANE_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${NORVANE_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${NORVANE_COMPILER_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${NORVANE_COMPILER_LAUNCHER})
endif()
