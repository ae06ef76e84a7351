# Installs a web build into an empty prefix and checks that the prefix then
# holds the build's site folder and nothing else, file for file and byte for
# byte.
#
#   cmake -DBUILD_DIR=<build> -DSITE_DIR=<build>/site -DPREFIX=<empty folder> -P CheckInstall.cmake
foreach(_variable BUILD_DIR SITE_DIR PREFIX)
  if(NOT DEFINED ${_variable})
    message(FATAL_ERROR "${_variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE _status OUTPUT_QUIET)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with ${_status}")
endif()

file(GLOB_RECURSE _site RELATIVE ${SITE_DIR} LIST_DIRECTORIES false ${SITE_DIR}/*)
file(GLOB_RECURSE _installed RELATIVE ${PREFIX} LIST_DIRECTORIES true ${PREFIX}/*)
list(SORT _site)
set(_expected site)
foreach(_file IN LISTS _site)
  list(APPEND _expected site/${_file})
endforeach()
list(SORT _expected)
list(SORT _installed)
if(NOT _installed STREQUAL _expected)
  message(FATAL_ERROR "installed:\n  ${_installed}\nexpected:\n  ${_expected}")
endif()
if(NOT _site)
  message(FATAL_ERROR "the site is empty")
endif()
foreach(_file IN LISTS _site)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SITE_DIR}/${_file}
                          ${PREFIX}/site/${_file}
                  RESULT_VARIABLE _differs)
  if(_differs)
    message(FATAL_ERROR "site/${_file} installed with other bytes")
  endif()
endforeach()
list(LENGTH _site _count)
message(STATUS "installed exactly the site's ${_count} files")
file(REMOVE_RECURSE ${PREFIX})
