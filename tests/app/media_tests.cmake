# Tests of the fonts, the audio output, the installation and the real program on
# an X server. The fonts, the audio output and the embedded resources come from
# tessel_app, the objects the program runs.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Multimedia Test)

set(MEDIA_TOOLS "${PROJECT_SOURCE_DIR}/tests/tools")

# media_add_tests(name emulator sources...): one test program, each TEST its own
# CTest entry, run through `emulator` (a harness script) when one is given.
function(media_add_tests name emulator)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE tessel_tape tessel_foundation tessel_zxfont_lib
    Qt6::Core Qt6::Gui Qt6::Multimedia Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TESSEL_GLYPH_SOURCE="${PROJECT_SOURCE_DIR}/tools/zxfont/glyphs.txt"
    TESSEL_ZXFONT_TOOL="$<TARGET_FILE:tessel_zxfont>"
    TESSEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    TESSEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} tessel_zxfont)
  if(emulator)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${emulator})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSEL_TEST_DATA=${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

media_add_tests(media_tests ""
  ${CMAKE_CURRENT_SOURCE_DIR}/media_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_font_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_glyph_source_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_playback_error_test.cpp)
target_link_libraries(media_tests PRIVATE tessel_app)

# A real sound server with a null sink, started and stopped around each test.
media_add_tests(media_audio_tests "${MEDIA_TOOLS}/with-pulse.sh"
  ${CMAKE_CURRENT_SOURCE_DIR}/media_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_test.cpp)
target_link_libraries(media_audio_tests PRIVATE tessel_app)

# The installed tree; needs every installed target built, as `cmake --install` does.
add_test(NAME media_install_test
  COMMAND ${MEDIA_TOOLS}/check-install.sh ${CMAKE_BINARY_DIR})

# The real program on a real X server.
media_add_tests(media_e2e_tests "${MEDIA_TOOLS}/with-xvfb.sh"
  ${CMAKE_CURRENT_SOURCE_DIR}/media_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_x11_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_e2e_test.cpp)
target_compile_definitions(media_e2e_tests PRIVATE TESSEL_PROGRAM="$<TARGET_FILE:tessel>")
add_dependencies(media_e2e_tests tessel)

# The real program on a small desktop: 1024 x 768 with the openbox window manager.
media_add_tests(media_desktop_tests "${MEDIA_TOOLS}/with-openbox.sh"
  ${CMAKE_CURRENT_SOURCE_DIR}/media_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_x11_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_desktop_test.cpp)
target_compile_definitions(media_desktop_tests PRIVATE TESSEL_PROGRAM="$<TARGET_FILE:tessel>")
add_dependencies(media_desktop_tests tessel)

# The window's Play into a real sound server, read back by the tape decoder.
# Each screen plays for 34 to 61 seconds of real time. The runs that keep every
# core busy run alone, so that they load no other test and none loads them.
add_executable(media_play_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/media_play_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_loading_view_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_fixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/tape/tape_decoder_fixture.cpp)
target_link_libraries(media_play_tests PRIVATE tessel_app Qt6::Test GTest::gtest GTest::gmock)
target_include_directories(media_play_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
set_target_properties(media_play_tests PROPERTIES CROSSCOMPILING_EMULATOR "${MEDIA_TOOLS}/with-pulse.sh")
gtest_discover_tests(media_play_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-*busy"
  PROPERTIES TIMEOUT 300 ENVIRONMENT "TESSEL_TEST_DATA=${CMAKE_CURRENT_BINARY_DIR}")
gtest_discover_tests(media_play_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "*busy"
  PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE ENVIRONMENT "TESSEL_TEST_DATA=${CMAKE_CURRENT_BINARY_DIR}")

# The window in this process on a small desktop with a window manager: where
# the keyboard focus goes and what reaches the X clipboard.
media_add_tests(media_window_tests "${MEDIA_TOOLS}/with-openbox.sh"
  ${CMAKE_CURRENT_SOURCE_DIR}/window_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/main_form_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/media_window_test.cpp)
target_link_libraries(media_window_tests PRIVATE tessel_app)
