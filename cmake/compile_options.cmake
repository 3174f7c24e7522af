# Shared flags: warnings everywhere, sanitizers in the test build, exact floating point
# (the engines' hashed results must match their WebAssembly build bit for bit).
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                    -ffp-contract=off)
if(NORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# norvane_test(NAME SOURCES... LIBS ...): a GoogleTest executable registered with CTest,
# labelled "unit" so the sanitizer build can build (target unit_tests) and run exactly these.
add_custom_target(unit_tests)
function(norvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  # One OpenMP thread, as the server runs tesseract: ctest already runs the cases side by side.
  gtest_discover_tests(${name} PROPERTIES LABELS unit ENVIRONMENT OMP_THREAD_LIMIT=1 DISCOVERY_TIMEOUT 60)
  add_dependencies(unit_tests ${name})
endfunction()
