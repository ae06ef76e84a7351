# Fetches Debian 12's zlib source package with apt-get and unpacks it, for the
# builds that compile zlib themselves (Emscripten, zig, s390x:
# cmake/ZlibFromSource.cmake). The package is pinned by the SHA-256 of its
# .dsc file, which in turn names the checksums of the tarballs that
# dpkg-source checks as it unpacks them.
#
#   cmake [-DDEST=<folder>] -P cmake/FetchZlibSource.cmake
#
# DEST defaults to build/zlib-source at the top of the sources. The source
# lands in DEST/src, Debian's patches applied; DEST/unpacked-dsc-sha256
# records the pin it came from. When that record matches the pin, nothing is
# fetched. apt-get needs a deb-src line for Debian's archive and an
# `apt-get update` after it: cmake/fetch-zlib-source.sh writes one where none
# exists (as root), then runs this script; the download itself works without
# root. With -DQUORVEX_PRINT_PIN=ON it only prints the pinned SHA-256.
#
# As a module (include()) it only sets the pin's variables:
# QUORVEX_ZLIB_SOURCE_VERSION, QUORVEX_ZLIB_DSC_SHA256, QUORVEX_ZLIB_UPSTREAM.

set(QUORVEX_ZLIB_SOURCE_VERSION "1:1.2.13.dfsg-1")
set(QUORVEX_ZLIB_DSC_SHA256 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8)
set(QUORVEX_ZLIB_UPSTREAM 1.2.13)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
if(QUORVEX_PRINT_PIN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${QUORVEX_ZLIB_DSC_SHA256})
  return()
endif()

if(NOT DEFINED DEST)
  get_filename_component(DEST ${CMAKE_CURRENT_LIST_DIR}/../build/zlib-source ABSOLUTE)
endif()
set(_source ${DEST}/src)
set(_record ${DEST}/unpacked-dsc-sha256)

file(MAKE_DIRECTORY ${DEST})
# Two builds configuring at once fetch once.
file(LOCK ${DEST}/.fetch.lock TIMEOUT 600)

if(EXISTS ${_record} AND EXISTS ${_source}/zlib.h)
  file(READ ${_record} _unpacked)
  if(_unpacked STREQUAL QUORVEX_ZLIB_DSC_SHA256)
    message(STATUS "zlib ${QUORVEX_ZLIB_SOURCE_VERSION}: already unpacked in ${_source}")
    return()
  endif()
endif()

foreach(_tool apt-get dpkg-source)
  string(MAKE_C_IDENTIFIER ${_tool} _name)
  find_program(_${_name} ${_tool})
  if(NOT _${_name})
    message(FATAL_ERROR "${_tool} not found: the zlib source comes from Debian's archive "
                        "(Debian packages apt and dpkg-dev)")
  endif()
endforeach()

# The version without its epoch names the .dsc file.
string(REGEX REPLACE "^[0-9]+:" "" _file_version ${QUORVEX_ZLIB_SOURCE_VERSION})
set(_dsc zlib_${_file_version}.dsc)
set(_download ${DEST}/download)
file(REMOVE_RECURSE ${_download} ${_source} ${_record})
file(MAKE_DIRECTORY ${_download})

message(STATUS "Fetching zlib ${QUORVEX_ZLIB_SOURCE_VERSION} with apt-get source into ${_download}")
execute_process(
  COMMAND ${_apt_get} source --download-only zlib=${QUORVEX_ZLIB_SOURCE_VERSION}
  WORKING_DIRECTORY ${_download}
  RESULT_VARIABLE _status)
if(NOT _status EQUAL 0 OR NOT EXISTS ${_download}/${_dsc})
  message(FATAL_ERROR
    "apt-get source zlib=${QUORVEX_ZLIB_SOURCE_VERSION} failed (${_status}). It needs a "
    "deb-src line for Debian's archive and apt-get update after it: run "
    "bash cmake/fetch-zlib-source.sh once as root, which writes one (doc/building.md).")
endif()

file(SHA256 ${_download}/${_dsc} _got)
if(NOT _got STREQUAL QUORVEX_ZLIB_DSC_SHA256)
  message(FATAL_ERROR "${_dsc} has SHA-256 ${_got}, not the pinned ${QUORVEX_ZLIB_DSC_SHA256}")
endif()

# dpkg-source checks each tarball against the .dsc's checksums and applies
# Debian's patches.
execute_process(
  COMMAND ${_dpkg_source} --no-copy -x ${_dsc} ${_source}
  WORKING_DIRECTORY ${_download}
  RESULT_VARIABLE _status)
if(NOT _status EQUAL 0 OR NOT EXISTS ${_source}/zlib.h)
  file(REMOVE_RECURSE ${_source})
  message(FATAL_ERROR "dpkg-source -x ${_dsc} failed (${_status})")
endif()
file(REMOVE_RECURSE ${_download})
file(WRITE ${_record} ${QUORVEX_ZLIB_DSC_SHA256})
message(STATUS "zlib ${QUORVEX_ZLIB_SOURCE_VERSION} unpacked in ${_source}")
