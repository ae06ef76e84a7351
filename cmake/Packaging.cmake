# Release linking, installation and packages of quorvex.
#
# Included at the end of the top-level CMakeLists.txt, once every target
# exists, so that it can set link options and properties on them.

include(GNUInstallDirs)
include(CheckCXXSourceCompiles)
include(CheckIPOSupported)

# ---- Static linking ----------------------------------------------------------
#
# A run of quorvex is a few system calls and about 113 KB of stores, so a large
# part of its time goes to starting the process; most of that is the dynamic
# loader's work on the C++ run-time library. A static executable skips it. The
# option is off by default and on in the release preset; it switches itself
# off (with a warning) where the toolchain cannot link a static C++ program.

option(QUORVEX_STATIC "Link the quorvex executable statically" OFF)
option(QUORVEX_LTO "Build quorvex and its libraries with link-time optimisation" OFF)

# The libraries that make up the executable.
set(_quorvex_libraries app cave filelib)

if(QUORVEX_STATIC)
  if(APPLE)
    message(WARNING "QUORVEX_STATIC: this platform has no static C run-time library; "
                    "linking dynamically")
    set(QUORVEX_STATIC OFF CACHE BOOL "Link the quorvex executable statically" FORCE)
  elseif(MSVC)
    # The static run-time library, in every target of the executable.
    set_property(TARGET quorvex ${_quorvex_libraries} PROPERTY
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
      target_link_options(quorvex PRIVATE -static -Wl,--gc-sections)
    else()
      message(WARNING "QUORVEX_STATIC: the toolchain cannot link a static C++ program "
                      "(static libc/libstdc++ missing?); linking dynamically")
      set(QUORVEX_STATIC OFF CACHE BOOL "Link the quorvex executable statically" FORCE)
    endif()
  endif()
endif()

if(QUORVEX_LTO)
  check_ipo_supported(RESULT _quorvex_ipo OUTPUT _quorvex_ipo_output LANGUAGES CXX)
  if(_quorvex_ipo)
    # Lets the compiler inline the cell drawing into the cave job's loop.
    set_property(TARGET quorvex ${_quorvex_libraries} PROPERTY
                 INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(WARNING "QUORVEX_LTO: link-time optimisation is not available: ${_quorvex_ipo_output}")
  endif()
endif()

# ---- Installation ------------------------------------------------------------

install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(UNIX)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/quorvex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# ---- Packages ----------------------------------------------------------------

set(QUORVEX_PACKAGE_MAINTAINER "quorvex developers <quorvex@invalid>"
    CACHE STRING "Maintainer named in the packages (name <address>)")

set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "quorvex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORVEX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draws a BoulderDash cave from a C64 memory dump")
set(CPACK_PACKAGE_DESCRIPTION
"quorvex reads a Commodore 64 memory dump taken while the game shows a cave and
writes a 640 x 352, 16-colour BMP picture of the whole 80 x 44-cell cave, drawn
the way the C64 draws multicolour characters, with the out-boxes that lie on
the cave's border outlined in white.")
set(CPACK_STRIP_FILES ON)

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR ZIP)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(QUORVEX_STATIC)
  # A static executable needs no shared library at all.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
  # Let dpkg-shlibdeps name the C and C++ run-time packages it was linked with.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
