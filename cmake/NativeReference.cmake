# A native quorvex, built from the same sources alongside a cross build (or a
# build on another C library, musl), for that build's tests to compare their
# bitmaps with (system.native_match).
#
#   include(${PROJECT_SOURCE_DIR}/cmake/NativeReference.cmake)
#
# in such a build sets QUORVEX_NATIVE_REFERENCE_EXE to the native program,
# <build dir>/native/app/quorvex, which the default build target makes: a
# separate CMake build with the host's default compiler and no toolchain
# file, of the target quorvex only. It is built again (a quick no-op when
# nothing changed) with every build of the cross build, so that it always
# renders what the sources render. Every include sets the variable, in the
# scope of the folder that includes it; the build itself is added once.
set(_quorvex_native_dir ${CMAKE_BINARY_DIR}/native)
if(CMAKE_HOST_WIN32)
  set(QUORVEX_NATIVE_REFERENCE_EXE ${_quorvex_native_dir}/app/quorvex.exe)
else()
  set(QUORVEX_NATIVE_REFERENCE_EXE ${_quorvex_native_dir}/app/quorvex)
endif()
include_guard(GLOBAL)
include(ExternalProject)

ExternalProject_Add(native_reference
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${_quorvex_native_dir}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    -DQUORVEX_BUILD_TESTS=OFF
    -DQUORVEX_WERROR=${QUORVEX_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${_quorvex_native_dir} --target quorvex
  BUILD_BYPRODUCTS ${QUORVEX_NATIVE_REFERENCE_EXE}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
)
