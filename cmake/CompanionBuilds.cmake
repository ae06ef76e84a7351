# Further builds of the same sources with other toolchains, made by this
# build's default target, for a workflow that builds for several targets in
# one go (the macos preset: x86_64 here, arm64 as a companion).
#
#   -DQUORVEX_COMPANION_TOOLCHAINS=<toolchain file>[;<toolchain file>...]
#
# Each is a separate CMake build in <build dir>/<toolchain file's name
# without .cmake>, with this build's type, warnings-as-errors setting and
# tests setting, the zig and the zlib source folder this build was told of,
# its static and link-time optimisation settings, and it builds every target. It is built again (a quick no-op
# when nothing changed) with every build of this one.
include_guard(GLOBAL)

set(QUORVEX_COMPANION_TOOLCHAINS "" CACHE STRING
    "Toolchain files of further builds of these sources that this build makes too")
if(NOT QUORVEX_COMPANION_TOOLCHAINS)
  return()
endif()
include(ExternalProject)

set(_quorvex_companion_settings "")
foreach(_setting IN ITEMS QUORVEX_ZIG QUORVEX_ZLIB_SOURCE_DIR QUORVEX_STATIC QUORVEX_LTO)
  if(DEFINED CACHE{${_setting}})
    list(APPEND _quorvex_companion_settings -D${_setting}=$CACHE{${_setting}})
  endif()
endforeach()

foreach(_toolchain IN LISTS QUORVEX_COMPANION_TOOLCHAINS)
  cmake_path(ABSOLUTE_PATH _toolchain BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
  cmake_path(GET _toolchain STEM _name)
  ExternalProject_Add(companion-${_name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${_name}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${_toolchain}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DQUORVEX_WERROR=${QUORVEX_WERROR}
      -DQUORVEX_BUILD_TESTS=${QUORVEX_BUILD_TESTS}
      ${_quorvex_companion_settings}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
  )
endforeach()
