# quorvex_add_library(<name> [STATIC|INTERFACE|...] <source>...)
#
# Makes a library of the programs, as add_library() with the same arguments
# does, and records it in the global property QUORVEX_LIBRARIES, so that
# whatever goes over every library of the programs (the release's link-time
# optimisation, the static run-time, the fuzz instrumentation) finds each one
# without a list kept by hand. A library without code of its own (INTERFACE)
# is made but not recorded: there is nothing in it to compile differently.
# Test and fuzz helpers are no part of the programs and use add_library().
#
#   get_property(libraries GLOBAL PROPERTY QUORVEX_LIBRARIES)
include_guard(GLOBAL)

function(quorvex_add_library name)
  add_library(${name} ${ARGN})
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY QUORVEX_LIBRARIES ${name})
  endif()
endfunction()
