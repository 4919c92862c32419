# Fuzz targets (libFuzzer with AddressSanitizer and UBSan), ThreadSanitizer
# tests and AddressSanitizer tests. They are built only in the clang tree that
# `make test` configures with ORRINVALE_SANITIZE=ON; each lists the product
# sources it exercises so that they are compiled with the instrumentation.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ORRINVALE_SANITIZE needs clang: configure with CC=clang-14 CXX=clang++-14")
endif()

set(ORRINVALE_MEMORY_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(ORRINVALE_THREAD_SANITIZER_FLAGS -fsanitize=thread)

# The audio-file decoders of dr_libs, once per instrumentation: their memory
# errors and races show like the project's own, and the fuzzer sees their
# branches. Link dr_libs_fuzz, dr_libs_asan or dr_libs_tsan to match the
# target's kind.
function(orrinvale_instrumented_dr_libs name)
  add_library(${name} STATIC "${DR_LIBS_SOURCE}")
  target_link_libraries(${name} PUBLIC dr_libs_headers)
  target_compile_options(${name} PRIVATE ${ARGN}
    "-fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/cmake/dr_libs_ubsan_ignorelist.txt")
endfunction()
orrinvale_instrumented_dr_libs(dr_libs_fuzz -fsanitize=fuzzer-no-link ${ORRINVALE_MEMORY_SANITIZER_FLAGS})
orrinvale_instrumented_dr_libs(dr_libs_asan ${ORRINVALE_MEMORY_SANITIZER_FLAGS})
orrinvale_instrumented_dr_libs(dr_libs_tsan ${ORRINVALE_THREAD_SANITIZER_FLAGS})

# orrinvale_fuzz_target(name SOURCES s... [LIBS l...] [SEEDS dir] [SMOKE_SECONDS n]
#                       [MAX_LEN bytes] [MALLOC_LIMIT_MB mb])
# Adds the fuzzer and a short run of it with a fixed seed as a test; for a
# longer run start the executable by hand (see README). MAX_LEN lifts the
# input size past libFuzzer's default of the largest seed or 4 KiB; one
# allocation over MALLOC_LIMIT_MB (default 512) is a failure.
function(orrinvale_fuzz_target name)
  cmake_parse_arguments(F "" "SEEDS;SMOKE_SECONDS;MAX_LEN;MALLOC_LIMIT_MB" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SMOKE_SECONDS)
    set(F_SMOKE_SECONDS 5)
  endif()
  if(NOT F_MALLOC_LIMIT_MB)
    set(F_MALLOC_LIMIT_MB 512)
  endif()
  set(max_len)
  if(F_MAX_LEN)
    set(max_len -max_len=${F_MAX_LEN})
  endif()
  add_executable(${name} ${F_SOURCES})
  orrinvale_project_target(${name})
  set(flags -fsanitize=fuzzer ${ORRINVALE_MEMORY_SANITIZER_FLAGS})
  target_compile_options(${name} PRIVATE ${flags})
  target_link_options(${name} PRIVATE ${flags})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # New inputs go into the build tree, never into the seed folder.
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus")
  file(MAKE_DIRECTORY "${corpus}")
  orrinvale_add_test(NAME ${name}_smoke
    COMMAND $<TARGET_FILE:${name}> -seed=1 -max_total_time=${F_SMOKE_SECONDS} ${max_len}
      -malloc_limit_mb=${F_MALLOC_LIMIT_MB} -rss_limit_mb=2048 -timeout=10 "${corpus}" ${F_SEEDS}
    LABELS fuzz)
endfunction()

# orrinvale_tsan_test(name SOURCES s... [LIBS l...])
function(orrinvale_tsan_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  orrinvale_project_target(${name})
  target_compile_options(${name} PRIVATE ${ORRINVALE_THREAD_SANITIZER_FLAGS})
  target_link_options(${name} PRIVATE ${ORRINVALE_THREAD_SANITIZER_FLAGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main Threads::Threads)
  orrinvale_add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}> LABELS tsan)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66")
endfunction()

# orrinvale_asan_test(name SOURCES s... [LIBS l...]): AddressSanitizer and UBSan.
function(orrinvale_asan_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  orrinvale_project_target(${name})
  target_compile_options(${name} PRIVATE ${ORRINVALE_MEMORY_SANITIZER_FLAGS})
  target_link_options(${name} PRIVATE ${ORRINVALE_MEMORY_SANITIZER_FLAGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main Threads::Threads)
  orrinvale_add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}> LABELS asan)
endfunction()

# Each instrumented copy of the decoders calls into its sanitizers' runtimes.
function(orrinvale_instrumentation_test library)
  string(REPLACE ";" "," prefixes "${ARGN}")
  orrinvale_add_test(NAME ${library}_instrumented
    COMMAND ${CMAKE_COMMAND} "-DNM=${CMAKE_NM}" "-DLIBRARY=$<TARGET_FILE:${library}>" "-DPREFIXES=${prefixes}"
      -P "${CMAKE_SOURCE_DIR}/tests/fuzz/instrumentation_check.cmake"
    LABELS fuzz)
endfunction()
orrinvale_instrumentation_test(dr_libs_fuzz __sanitizer_cov_ __asan_ __ubsan_handle_)
orrinvale_instrumentation_test(dr_libs_asan __asan_ __ubsan_handle_)
orrinvale_instrumentation_test(dr_libs_tsan __tsan_)
