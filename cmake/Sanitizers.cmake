# Sanitizer and fuzzing builds. With TESSEL_SANITIZE every target, the Qt window
# included, is built with ASan and UBSan (gcc or clang); a UBSan finding stops
# the program like an ASan one, so a test cannot pass over it. TESSEL_BUILD_FUZZ
# (clang only) adds libFuzzer's coverage instrumentation to the same objects, so
# one build serves both the sanitized tests and the fuzz targets in fuzz/.

if(TESSEL_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TESSEL_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(TESSEL_SANITIZE ON CACHE BOOL "" FORCE)
endif()

# A list file given to the compiler is no dependency the build knows of: its
# hash goes into the command line, so editing it rebuilds what it affects.
function(_tessel_list_option flag file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(MD5 ${file} hash)
  add_compile_options(${flag}=${file} -DTESSEL_LIST_${hash})
endfunction()

if(TESSEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    _tessel_list_option(-fsanitize-ignorelist ${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignorelist.txt)
  endif()
  if(TESSEL_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
    _tessel_list_option(-fsanitize-coverage-ignorelist ${CMAKE_CURRENT_LIST_DIR}/fuzz-coverage-ignorelist.txt)
  endif()
  # Test programs that leak at exit (Qt's own caches) would fail their listing
  # at build time; list them when ctest runs, under the sanitizer options the
  # caller sets (scripts/sanitize.sh).
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
