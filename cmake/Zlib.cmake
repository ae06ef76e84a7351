# zlib for every build, one version everywhere: 1.2.13, Debian 12's.
#
#   include(cmake/Zlib.cmake)
#
# at the top level, before the folders that link it, defines the target
# ZLIB::ZLIB:
# - from the zlib Debian builds for the target, where it ships one: natively
#   zlib1g-dev, for Windows libz-mingw-w64-dev; the archive (libz.a) where the
#   programs are linked statically (QUORVEX_STATIC, and every Windows build,
#   whose toolchain links statically), else the shared library;
# - compiled from Debian's zlib source package where it ships none for the
#   target (QUORVEX_ZLIB_FROM_SOURCE, which those toolchain files turn on:
#   Emscripten, zig, s390x): cmake/ZlibFromSource.cmake.
# Either way configuring fails unless zlib.h says 1.2.13; the test
# build.zlib checks the library that the programs actually link.
include_guard(GLOBAL)

option(QUORVEX_ZLIB_FROM_SOURCE "Compile zlib from Debian's source package instead of finding it" OFF)

if(QUORVEX_ZLIB_FROM_SOURCE)
  include(${CMAKE_CURRENT_LIST_DIR}/ZlibFromSource.cmake)
  return()
endif()

if(QUORVEX_STATIC OR WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB 1.2.13 EXACT)
if(NOT ZLIB_FOUND)
  message(FATAL_ERROR "zlib 1.2.13 not found (Debian package zlib1g-dev; for Windows "
                      "libz-mingw-w64-dev)")
endif()
