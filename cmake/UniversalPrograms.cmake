# macOS programs for several processors in one file each: this build's
# programs and those of its companion builds (QUORVEX_COMPANION_TOOLCHAINS,
# cmake/CompanionBuilds.cmake) joined by lipo into <build dir>/universal,
# which the installation and the package then take instead of this build's
# own (the macos-release preset: x86_64 here, arm64 in the companion).
#
# Included by cmake/Packaging.cmake. With QUORVEX_UNIVERSAL on it sets
# QUORVEX_UNIVERSAL_DIR, the folder of the joined programs. lipo is Apple's
# or LLVM's llvm-lipo (Debian's llvm, in the folder llvm-config names).
include_guard(GLOBAL)

option(QUORVEX_UNIVERSAL "macOS: install universal programs, this build's and its companion builds' joined" OFF)
if(NOT QUORVEX_UNIVERSAL)
  return()
endif()
if(NOT APPLE OR NOT QUORVEX_COMPANION_TOOLCHAINS)
  message(FATAL_ERROR "QUORVEX_UNIVERSAL joins macOS programs of this build and of its "
                      "companion builds: it needs a macOS toolchain and QUORVEX_COMPANION_TOOLCHAINS")
endif()

find_program(QUORVEX_LLVM_CONFIG llvm-config)
if(QUORVEX_LLVM_CONFIG)
  execute_process(COMMAND ${QUORVEX_LLVM_CONFIG} --bindir
                  OUTPUT_VARIABLE _quorvex_llvm_bin OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
find_program(QUORVEX_LIPO NAMES lipo llvm-lipo HINTS ${_quorvex_llvm_bin}
             DOC "lipo, to join programs for several processors into one file")
if(NOT QUORVEX_LIPO)
  message(FATAL_ERROR "QUORVEX_UNIVERSAL: neither lipo nor llvm-lipo found (Debian package llvm)")
endif()

set(QUORVEX_UNIVERSAL_DIR ${PROJECT_BINARY_DIR}/universal)
set(_quorvex_lipo_commands "")
set(_quorvex_companions "")
foreach(_toolchain IN LISTS QUORVEX_COMPANION_TOOLCHAINS)
  cmake_path(GET _toolchain STEM _name)
  list(APPEND _quorvex_companions companion-${_name})
endforeach()
foreach(_program IN LISTS QUORVEX_PROGRAMS)
  # The program's place in a companion's tree is its place in this one.
  get_target_property(_dir ${_program} BINARY_DIR)
  cmake_path(RELATIVE_PATH _dir BASE_DIRECTORY ${PROJECT_BINARY_DIR})
  set(_slices $<TARGET_FILE:${_program}>)
  foreach(_toolchain IN LISTS QUORVEX_COMPANION_TOOLCHAINS)
    cmake_path(GET _toolchain STEM _name)
    list(APPEND _slices ${CMAKE_BINARY_DIR}/${_name}/${_dir}/$<TARGET_FILE_NAME:${_program}>)
  endforeach()
  list(APPEND _quorvex_lipo_commands
    COMMAND ${QUORVEX_LIPO} -create ${_slices}
            -output ${QUORVEX_UNIVERSAL_DIR}/$<TARGET_FILE_NAME:${_program}>)
endforeach()
# Run with every build, after the companions' (which are always built too):
# joining two small files is quicker than telling whether they changed.
add_custom_target(universal-programs ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEX_UNIVERSAL_DIR}
  ${_quorvex_lipo_commands}
  COMMENT "Joining the programs of every processor into ${QUORVEX_UNIVERSAL_DIR}"
  VERBATIM)
add_dependencies(universal-programs ${QUORVEX_PROGRAMS} ${_quorvex_companions})
