# The self-update's build configuration. Everything here is a constant of the
# build: a shipped program cannot be pointed at another server or another
# signer from outside (environment, settings).
#
#   TESSEL_SELF_UPDATE=OFF    leaves the self-update out (distribution packages,
#                             which update through their own channel): the code
#                             sees TESSEL_SELF_UPDATE=0, tessel_update holds no
#                             network, signature or ZIP code, and libcurl,
#                             libzip and OpenSSL are neither needed nor linked.
#   TESSEL_UPDATE_TESTING=ON  lets the environment name a local test server
#                             (TESSEL_UPDATE_SERVER), a CA file that signed
#                             its certificate (TESSEL_UPDATE_CA_FILE) and the
#                             developer folder (TESSEL_DEVELOPER_FOLDER). Test
#                             builds only; scripts/make-release.sh refuses them.

option(TESSEL_SELF_UPDATE "Build the self-update (OFF for distribution packages)" ON)
option(TESSEL_UPDATE_TESTING "Let the environment point the self-update at a local test server" OFF)

# The reserved .invalid domain never resolves, so a build nobody configured
# never calls out.
set(TESSEL_UPDATE_SERVER "https://updates.tessel.invalid/" CACHE STRING
  "Base address of the update server (https, ending in /); Query.asp and Download.asp are asked below it")
set(TESSEL_PRODUCT_GUID "{05D7ED89-C2C2-4255-9A90-2A2A2C0F4852}" CACHE STRING
  "The product's identifier on the update server, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}")
set(TESSEL_DEVELOPER_FOLDER "/opt/tidewell-dev/" CACHE STRING
  "A folder whose existence switches the update log on (the maker's machines)")
set(TESSEL_UPDATE_PUBLIC_KEY "" CACHE STRING
  "The release signer's raw Ed25519 public key, 64 hex digits (scripts/make-update-key.sh); empty: no release verifies")
set(TESSEL_UPDATE_TEST_KEY "" CACHE FILEPATH
  "Tests only: the PEM private key that belongs to TESSEL_UPDATE_PUBLIC_KEY, for tests that sign releases")

if(NOT TESSEL_UPDATE_SERVER MATCHES "^https://[^/\"\\\\ ]+(/[^\"\\\\ ]*)?/$")
  message(FATAL_ERROR "TESSEL_UPDATE_SERVER must be an https address ending in \"/\", not \"${TESSEL_UPDATE_SERVER}\"")
endif()
# CMake's regular expressions have no {n}: the digit runs are spelled out.
string(REPEAT "[0-9A-F]" 4 _hex4)
string(REPEAT "[0-9A-F]" 8 _hex8)
string(REPEAT "[0-9A-F]" 12 _hex12)
string(REPEAT "[0-9a-f]" 64 _hex64)
string(TOUPPER "${TESSEL_PRODUCT_GUID}" _tessel_guid)
if(NOT _tessel_guid MATCHES "^[{]${_hex8}-${_hex4}-${_hex4}-${_hex4}-${_hex12}[}]$")
  message(FATAL_ERROR "TESSEL_PRODUCT_GUID must read {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, not \"${TESSEL_PRODUCT_GUID}\"")
endif()
if(NOT TESSEL_DEVELOPER_FOLDER MATCHES "^/")
  message(FATAL_ERROR "TESSEL_DEVELOPER_FOLDER must be an absolute path, not \"${TESSEL_DEVELOPER_FOLDER}\"")
endif()
string(TOLOWER "${TESSEL_UPDATE_PUBLIC_KEY}" _tessel_public_key)
if(NOT _tessel_public_key STREQUAL "" AND NOT _tessel_public_key MATCHES "^${_hex64}$")
  message(FATAL_ERROR "TESSEL_UPDATE_PUBLIC_KEY must be 64 hex digits or empty, not \"${TESSEL_UPDATE_PUBLIC_KEY}\"")
endif()
if(TESSEL_SELF_UPDATE AND NOT _tessel_public_key)
  message(STATUS "TESSEL_UPDATE_PUBLIC_KEY is empty: this build accepts no update")
endif()
if(TESSEL_UPDATE_TESTING)
  message(STATUS "TESSEL_UPDATE_TESTING is on: the environment may choose the update server; never ship this build")
endif()

# Where the install helper goes, beside the program's private files.
set(TESSEL_HELPER_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tessel")

# An install folder as a path below a stand-in prefix, so that two of them can
# be related whatever prefix the installation gets later.
function(tessel_install_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "/prefix/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# tessel_update_constants_header(out_dir): writes update/build_constants.h below out_dir.
function(tessel_update_constants_header out_dir)
  _tessel_c_string(TESSEL_UPDATE_SERVER_C "${TESSEL_UPDATE_SERVER}")
  _tessel_c_string(TESSEL_DEVELOPER_FOLDER_C "${TESSEL_DEVELOPER_FOLDER}")
  set(TESSEL_PRODUCT_GUID_C "${_tessel_guid}")
  set(TESSEL_UPDATE_PUBLIC_KEY_C "${_tessel_public_key}")
  if(TESSEL_UPDATE_TESTING)
    set(TESSEL_UPDATE_TESTING_C true)
  else()
    set(TESSEL_UPDATE_TESTING_C false)
  endif()
  _tessel_c_string(TESSEL_VERSION_C "${PROJECT_VERSION}")
  # The install helper and the program find each other by the installation's
  # layout, which `cmake --install --prefix` moves as a whole.
  tessel_install_path(_bin "${CMAKE_INSTALL_BINDIR}")
  tessel_install_path(_helper "${TESSEL_HELPER_DIR}")
  file(RELATIVE_PATH _to_helper "${_bin}" "${_helper}/tessel-update-helper")
  file(RELATIVE_PATH _to_bin "${_helper}" "${_bin}")
  _tessel_c_string(TESSEL_HELPER_FROM_PROGRAM_C "${_to_helper}")
  _tessel_c_string(TESSEL_PROGRAM_FROM_HELPER_C "${_to_bin}/")
  configure_file("${PROJECT_SOURCE_DIR}/update/build_constants.h.in" "${out_dir}/update/build_constants.h" @ONLY)
endfunction()

# The sources of the self-update proper, by file name; tessel_drop_self_update_sources
# takes them out of a target when TESSEL_SELF_UPDATE is OFF.
set(TESSEL_SELF_UPDATE_SOURCE_REGEX "/(http_|release_|zip_|user_agent|test_servers|update_)[^/]*$")

function(tessel_drop_self_update_sources target)
  if(NOT TESSEL_SELF_UPDATE)
    get_target_property(srcs ${target} SOURCES)
    list(FILTER srcs EXCLUDE REGEX "${TESSEL_SELF_UPDATE_SOURCE_REGEX}")
    set_target_properties(${target} PROPERTIES SOURCES "${srcs}")
  endif()
endfunction()
