# What a distribution package holds beyond `cmake --install`'s programs and
# desktop files, and the .deb made of it all (CPack's DEB generator).
#
#   TESSEL_PACKAGE=ON  installs a man page for each program (help2man, from
#                      the programs' own --help), the icon in the hicolor
#                      sizes beside its scalable form (rsvg-convert), the
#                      copyright file and the changelog, and lets `cpack -G DEB`
#                      (scripts/make-packages.sh) make tessel_VERSION_ARCH.deb.
#                      The package updates through apt, so the build must
#                      leave the self-update out (TESSEL_SELF_UPDATE=OFF).
#
# CPack rather than a debian/ folder: the package is made from the same
# install rules as every other installation, by the build that is already
# there, and nothing describes the files twice.

option(TESSEL_PACKAGE "Install man pages, PNG icons and package documents; make a .deb with cpack" OFF)
if(NOT TESSEL_PACKAGE)
  return()
endif()
if(TESSEL_SELF_UPDATE)
  message(FATAL_ERROR "TESSEL_PACKAGE needs TESSEL_SELF_UPDATE=OFF: a distribution package updates through apt")
endif()
if(TESSEL_CLI_STATIC_LIBS)
  message(FATAL_ERROR "TESSEL_PACKAGE needs TESSEL_CLI_STATIC_LIBS=OFF: a package links the system's libraries, which their own security updates replace")
endif()
if(NOT TESSEL_BUILD_GUI)
  message(FATAL_ERROR "TESSEL_PACKAGE needs the window (TESSEL_BUILD_GUI=ON)")
endif()
find_program(TESSEL_HELP2MAN help2man REQUIRED)
find_program(TESSEL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TESSEL_GZIP gzip REQUIRED)

set(_pkg_src "${PROJECT_SOURCE_DIR}/packaging")
set(_pkg_out "${PROJECT_BINARY_DIR}/packaging")
set(_pkg_doc "${CMAKE_INSTALL_DATADIR}/doc/tessel")

# The changelog's newest entry names the version the package gets, so a new
# version cannot go out without saying what changed.
file(STRINGS "${_pkg_src}/changelog" _pkg_top LIMIT_COUNT 1)
if(NOT _pkg_top MATCHES "^tessel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${_pkg_top}\", not an entry for version ${PROJECT_VERSION}")
endif()

# Man pages: help2man reads --help and --version; tessel-cli's commands each
# have their own --help, which becomes a section of its page.
add_custom_command(OUTPUT "${_pkg_out}/tessel.1.gz"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_pkg_out}"
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    ${TESSEL_HELP2MAN} --no-info --section=1 --source=Tidewell
    "--name=view, optimise and play ZX Spectrum screens"
    --include=${_pkg_src}/tessel.h2m --output=${_pkg_out}/tessel.1 $<TARGET_FILE:tessel>
  COMMAND ${TESSEL_GZIP} -9nf "${_pkg_out}/tessel.1"
  DEPENDS tessel "${_pkg_src}/tessel.h2m"
  COMMENT "Writing the man page of tessel"
  VERBATIM)
add_custom_command(OUTPUT "${_pkg_out}/tessel-cli.1.gz"
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tessel-cli> -DOUT=${_pkg_out}/tessel-cli-commands.h2m
    -P "${_pkg_src}/cli_commands_h2m.cmake"
  COMMAND ${TESSEL_HELP2MAN} --no-info --section=1 --source=Tidewell
    "--name=ZX Spectrum screens and tapes from the command line"
    --include=${_pkg_out}/tessel-cli-commands.h2m --output=${_pkg_out}/tessel-cli.1 $<TARGET_FILE:tessel-cli>
  COMMAND ${TESSEL_GZIP} -9nf "${_pkg_out}/tessel-cli.1"
  DEPENDS tessel-cli "${_pkg_src}/cli_commands_h2m.cmake"
  COMMENT "Writing the man page of tessel-cli"
  VERBATIM)

# The icon in the sizes a desktop looks for before it scales the SVG.
set(_pkg_icon "${PROJECT_SOURCE_DIR}/app/resources/icons/tessel.svg")
set(_pkg_icon_sizes 16 24 32 48 64 128 256)
set(_pkg_pngs)
foreach(size IN LISTS _pkg_icon_sizes)
  set(png "${_pkg_out}/icons/${size}x${size}/tessel.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_pkg_out}/icons/${size}x${size}"
    COMMAND ${TESSEL_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${_pkg_icon}
    DEPENDS "${_pkg_icon}"
    VERBATIM)
  list(APPEND _pkg_pngs "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

add_custom_command(OUTPUT "${_pkg_out}/changelog.gz"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_pkg_out}"
  COMMAND ${TESSEL_GZIP} -9nc "${_pkg_src}/changelog" > "${_pkg_out}/changelog.gz"
  DEPENDS "${_pkg_src}/changelog")

add_custom_target(tessel_package_files ALL
  DEPENDS "${_pkg_out}/tessel.1.gz" "${_pkg_out}/tessel-cli.1.gz" "${_pkg_out}/changelog.gz" ${_pkg_pngs})
install(FILES "${_pkg_out}/tessel.1.gz" "${_pkg_out}/tessel-cli.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_pkg_src}/copyright" "${_pkg_out}/changelog.gz" DESTINATION "${_pkg_doc}")
install(FILES "${_pkg_src}/org.tidewell.tessel.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The .deb. Dependencies are written out rather than found by dpkg-shlibdeps:
# Ubuntu 24.04 renamed the libraries whose ABI has a time_t in it (the "t64"
# transition), and only a hand-written list can offer those names as the
# alternatives. scripts/make-packages.sh compares it with dpkg-shlibdeps.
# libzip is opened only for a rare archive member and libqt6svg6 holds the SVG
# plug-in of the button images, so neither shows in the programs' NEEDED list.
# zlib inflates the members of archives (tessel-cli carries its own copy).
set(TESSEL_DEB_DEPENDS
  "libc6 (>= 2.34)"
  "libgcc-s1 (>= 3.4)"
  "libstdc++6 (>= 11)"
  "libgif7 (>= 5.1)"
  "libjpeg62-turbo (>= 1:1.3.1) | libjpeg62"
  "libpng16-16 (>= 1.6.2) | libpng16-16t64 (>= 1.6.2)"
  "libqt6core6 (>= 6.4.0) | libqt6core6t64 (>= 6.4.0)"
  "libqt6gui6 (>= 6.4.0) | libqt6gui6t64 (>= 6.4.0)"
  "libqt6widgets6 (>= 6.4.0) | libqt6widgets6t64 (>= 6.4.0)"
  "libqt6multimedia6 (>= 6.4.0)"
  "libqt6svg6 (>= 6.4.0)"
  "libzip4 (>= 1.7.0) | libzip4t64 (>= 1.7.0)"
  "zlib1g (>= 1:1.2.0)")
list(JOIN TESSEL_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR Tidewell)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Tidewell <tessel@tidewell.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and optimiser for ZX Spectrum screen images")
set(CPACK_PACKAGE_DESCRIPTION
"Tessel opens ZX Spectrum SCREEN$ files and the screens inside tape images
(.tap, .tzx), snapshots (.sna, .z80) and ZIP archives of those, shows them
magnified with the Spectrum's palette and FLASH, and compares renderings of
the same picture by their set bits and tape loading time. The chosen
rendering can be saved back, played as the tape signal a Spectrum loads or
written as a WAV file.

tessel-cli offers the same core to scripts: information, PNG and GIF
rendering, conversion, screen extraction, WAV and loading animations.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
