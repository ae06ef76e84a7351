# How the release links quorvex's programs: statically and with link-time
# optimisation, each where the toolchain can do it.
#
# Included by the top-level CMakeLists.txt once every target exists, so that
# it can set link options and properties on the programs and the libraries
# they are made of (QUORVEX_PROGRAMS, and the global property
# QUORVEX_LIBRARIES that quorvex_add_library() fills).
#
# A run of quorvex is a few system calls and about 113 KB of stores, so a
# large part of its time goes to starting the process; most of that is the
# dynamic loader's work on the C++ run-time library. A static executable skips
# it. Both options are off by default and on in the release presets; each
# switches itself off (with a warning) where the toolchain cannot do it.

include(CheckCXXSourceCompiles)
include(CheckIPOSupported)

get_property(QUORVEX_LIBRARIES GLOBAL PROPERTY QUORVEX_LIBRARIES)

option(QUORVEX_STATIC "Link the quorvex executables statically" OFF)
option(QUORVEX_LTO "Build quorvex and its libraries with link-time optimisation" OFF)

if(QUORVEX_STATIC)
  if(APPLE)
    message(WARNING "QUORVEX_STATIC: this platform has no static C run-time library; "
                    "linking dynamically")
    set(QUORVEX_STATIC OFF CACHE BOOL "Link the quorvex executables statically" FORCE)
  elseif(MSVC)
    # The static run-time library, in every target of the executable.
    set_property(TARGET ${QUORVEX_PROGRAMS} ${QUORVEX_LIBRARIES} PROPERTY
                 MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  else()
    # The C and C++ run-time libraries must exist as archives: try it.
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles(
      "#include <iostream>
       int main() { std::cout << 1 << std::endl; return 0; }"
      QUORVEX_HAVE_STATIC_RUNTIME)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
    if(QUORVEX_HAVE_STATIC_RUNTIME)
      # --gc-sections drops the parts of the archives that nothing calls,
      # which shrinks the file and the pages a run touches.
      foreach(_program IN LISTS QUORVEX_PROGRAMS)
        target_link_options(${_program} PRIVATE -static -Wl,--gc-sections)
      endforeach()
    else()
      message(WARNING "QUORVEX_STATIC: the toolchain cannot link a static C++ program "
                      "(static libc/libstdc++ missing?); linking dynamically")
      set(QUORVEX_STATIC OFF CACHE BOOL "Link the quorvex executables statically" FORCE)
    endif()
  endif()
endif()

if(QUORVEX_LTO)
  check_ipo_supported(RESULT _quorvex_ipo OUTPUT _quorvex_ipo_output LANGUAGES CXX)
  if(_quorvex_ipo)
    # Lets the compiler inline the cell drawing into the cave job's loop.
    set_property(TARGET ${QUORVEX_PROGRAMS} ${QUORVEX_LIBRARIES} PROPERTY
                 INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(WARNING "QUORVEX_LTO: link-time optimisation is not available: ${_quorvex_ipo_output}")
  endif()
endif()
