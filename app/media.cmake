# Fonts, icons and the install rules of the Tessel window. Included at the end
# of app/CMakeLists.txt; app/*.cpp (fonts.cpp, audio_output.cpp) belong to
# tessel_app through its glob.

# The ZXSpectrumNext font is built from the glyph source on every change to it,
# by a small generator compiled for the build machine.
file(GLOB TESSEL_ZXFONT_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/zxfont/*.cpp"
  "${PROJECT_SOURCE_DIR}/tools/zxfont/*.h")
list(FILTER TESSEL_ZXFONT_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(tessel_zxfont_lib STATIC ${TESSEL_ZXFONT_SOURCES})
target_include_directories(tessel_zxfont_lib PUBLIC ${PROJECT_SOURCE_DIR}/tools/zxfont)
add_executable(tessel_zxfont ${PROJECT_SOURCE_DIR}/tools/zxfont/main.cpp)
target_link_libraries(tessel_zxfont PRIVATE tessel_zxfont_lib)
# Plain C++: the folder's AUTOMOC/AUTORCC would only add empty steps.
set_target_properties(tessel_zxfont_lib tessel_zxfont PROPERTIES AUTOMOC OFF AUTORCC OFF)

set(TESSEL_FONT_DIR "${CMAKE_CURRENT_BINARY_DIR}/fonts")
set(TESSEL_ZXFONT "${TESSEL_FONT_DIR}/ZXSpectrumNext.ttf")
set(TESSEL_GLYPHS "${PROJECT_SOURCE_DIR}/tools/zxfont/glyphs.txt")
add_custom_command(OUTPUT ${TESSEL_ZXFONT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSEL_FONT_DIR}
  COMMAND tessel_zxfont ${TESSEL_GLYPHS} ${TESSEL_ZXFONT}
  DEPENDS tessel_zxfont ${TESSEL_GLYPHS}
  COMMENT "Drawing the ZXSpectrumNext font"
  VERBATIM)
add_custom_target(tessel_zxfont_ttf DEPENDS ${TESSEL_ZXFONT})

# The Source Code Pro faces are embedded only when scripts/fetch-fonts.sh has put
# them in third_party/fonts; the glob is checked again at every build.
file(GLOB TESSEL_THIRD_PARTY_FONTS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/third_party/fonts/SourceCodePro-*.ttf")
set(TESSEL_FONT_FILES ${TESSEL_ZXFONT} ${TESSEL_THIRD_PARTY_FONTS})

set(TESSEL_ICON_FILES Play.svg StopBlue.svg NoRecord.svg Record.svg tessel.svg)
list(TRANSFORM TESSEL_ICON_FILES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/")

# The fonts and icons as Qt resources under :/tessel/fonts and :/tessel/icons;
# whatever links tessel_app gets them.
foreach(font IN LISTS TESSEL_FONT_FILES)
  get_filename_component(fontName ${font} NAME)
  set_source_files_properties(${font} PROPERTIES QT_RESOURCE_ALIAS ${fontName})
endforeach()
set_source_files_properties(${TESSEL_ZXFONT} PROPERTIES GENERATED TRUE)
add_dependencies(tessel_app tessel_zxfont_ttf)
qt_add_resources(tessel_app "tessel_app_fonts" PREFIX "/tessel/fonts" FILES ${TESSEL_FONT_FILES})
qt_add_resources(tessel_app "tessel_app_icons" PREFIX "/tessel/icons"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons" FILES ${TESSEL_ICON_FILES})

# Desktop integration: a file manager offers Tessel for .scr and .tap files.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/install/tessel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/install/tessel-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/tessel.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The polkit action pkexec asks about when an update must be installed into a
# folder only root may write. It names the install helper by its final path,
# as pkexec compares it (no link, no ".."), so it is written at install time,
# for the prefix the install goes to.
if(TESSEL_SELF_UPDATE)
  install(CODE "
    set(_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      file(REAL_PATH \"\${_prefix}\" _prefix)
    endif()
    set(TESSEL_HELPER \"\${_prefix}/${TESSEL_HELPER_DIR}/tessel-update-helper\")
    configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/install/org.tidewell.tessel.update.policy.in\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions/org.tidewell.tessel.update.policy\"
      @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions/org.tidewell.tessel.update.policy\")
  ")
endif()
