# Cross build for 64-bit IBM Z (s390x), a big-endian Linux target, with GCC on
# a Linux host. Its programs and tests run under QEMU's user-mode emulator.
#
#   cmake --preset s390x         (or: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...)
#
# Debian packages: g++-s390x-linux-gnu for the compilers and the target's C
# and C++ libraries (in /usr/s390x-linux-gnu), qemu-user-static to run the
# results, googletest for the sources the tests' GoogleTest is compiled from;
# dpkg-dev for the zlib source (cmake/FetchZlibSource.cmake).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(QUORVEX_S390X_TRIPLE s390x-linux-gnu)
set(QUORVEX_S390X_SYSROOT /usr/${QUORVEX_S390X_TRIPLE})

set(CMAKE_C_COMPILER ${QUORVEX_S390X_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEX_S390X_TRIPLE}-g++)

# Libraries and headers come from the target's tree only; programs run during
# the build (the host's tools, QEMU) from the host.
set(CMAKE_FIND_ROOT_PATH ${QUORVEX_S390X_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every built program that CMake or CTest runs (tests, test discovery, custom
# commands naming an executable target) goes through QEMU, which takes the
# target's dynamic loader and shared libraries from the target's tree (-L).
find_program(QUORVEX_QEMU_S390X NAMES qemu-s390x-static qemu-s390x
             DOC "QEMU's user-mode emulator for s390x programs")
if(NOT QUORVEX_QEMU_S390X)
  message(FATAL_ERROR "qemu-s390x-static not found (Debian package qemu-user-static)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEX_QEMU_S390X};-L;${QUORVEX_S390X_SYSROOT}")

# The cross compiler's tree holds no zlib: the build compiles Debian's zlib
# source with the cross compiler (cmake/ZlibFromSource.cmake) rather than
# adding s390x to apt's architectures for Debian's zlib1g-dev:s390x, which
# would install a second s390x C library beside this tree's.
set(QUORVEX_ZLIB_FROM_SOURCE ON)
