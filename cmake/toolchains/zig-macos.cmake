# macOS 13 (Mach-O), cross-built on Linux with zig's C and C++ toolchain,
# which carries macOS's C library headers and libSystem stubs
# (cmake/toolchains/zig.cmake installs it). The programs cannot run here.
# The per-processor files set CMAKE_SYSTEM_PROCESSOR and QUORVEX_ZIG_TARGET
# and include this one.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 22.0)
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "zig's -target names the one architecture" FORCE)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "zig brings the SDK's headers and stubs" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "zig's -target names the version" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
# CMake's Darwin platform files (and GoogleTest's project()) want the tool
# that rewrites a Mach-O program's library names: LLVM's, from Debian's llvm,
# in the folder of LLVM's programs that llvm-config names.
find_program(QUORVEX_LLVM_CONFIG llvm-config)
if(QUORVEX_LLVM_CONFIG)
  execute_process(COMMAND ${QUORVEX_LLVM_CONFIG} --bindir
                  OUTPUT_VARIABLE _quorvex_llvm_bin OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
find_program(CMAKE_INSTALL_NAME_TOOL NAMES install_name_tool llvm-install-name-tool
             HINTS ${_quorvex_llvm_bin} REQUIRED)
