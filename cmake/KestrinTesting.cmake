# kestrin_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LOCKS <resources...>]
#                  [SANITIZE])
# One GoogleTest program per source folder, registered with CTest as a whole. Every test
# program runs with its own roaming and program-files folders (the fixture in tests/support
# makes them); LOCKS names resources that two programs must not use at the same time, such
# as the system-wide launch block. SANITIZE marks programs that `make test` also runs in the
# AddressSanitizer and UndefinedBehaviorSanitizer build (the parsers of outside input).
add_custom_target(sanitize_tests)

function(kestrin_add_test)
  cmake_parse_arguments(ARG "SANITIZE" "NAME" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE kestrin_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(TARGET kestrin_test_headers)
    target_precompile_headers(${ARG_NAME} REUSE_FROM kestrin_test_headers)
    # GCC 12 takes std::string copies and moves in the precompiled standard headers for
    # reads and writes out of bounds (known false alarms that it keeps quiet in system
    # headers).
    target_compile_options(${ARG_NAME} PRIVATE -pthread -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set_tests_properties(${ARG_NAME} PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "KESTRIN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KESTRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};KESTRIN_HEADLESS=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  if(ARG_SANITIZE)
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS sanitize)
    add_dependencies(sanitize_tests ${ARG_NAME})
  endif()
  if(ARG_LOCKS)
    set_tests_properties(${ARG_NAME} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
endfunction()

# kestrin_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target, built only with -DKESTRIN_FUZZ=ON and clang:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKESTRIN_FUZZ=ON -DKESTRIN_BENCH=OFF
#   cmake --build build-fuzz --target fuzzers
if(KESTRIN_FUZZ)
  add_custom_target(fuzzers)
endif()

function(kestrin_add_fuzzer)
  if(NOT KESTRIN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${ARG_NAME})
endfunction()
