# macOS 13 on x86_64 (Mach-O), cross-built on Linux with zig (zig-macos.cmake).
#
#   cmake --preset macos     (or: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORVEX_ZIG_TARGET x86_64-macos.13.0)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)
