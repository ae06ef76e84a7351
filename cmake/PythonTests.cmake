# The system tests: Python unittest modules that run the real programs
# (tests/system/test_<module>.py), each module one CTest test named
# system.<module>, run by the harness's one runner (tests/harness/run_tests.py).
#
#   include(${PROJECT_SOURCE_DIR}/cmake/PythonTests.cmake)
#   quorvex_add_python_tests(<module>...
#     [LABELS <label>...]          besides "system"
#     [TIMEOUT <seconds>]          120 unless given
#     [ENVIRONMENT <NAME=VALUE>...])
#
# in the folder of the modules. Every test it adds gets
# - the one Python found here: Debian's /usr/bin/python3 first, because
#   python3-pil installs for that one, then any Python 3 on the path
#   (-DPython3_EXECUTABLE=... or -DPython3_ROOT_DIR=... names another);
#   without one a build with tests does not configure;
# - PYTHONPATH naming the harness (tests/harness) and the modules' folder;
# - the programs under test, QUORVEX_EXE, QUORVEX_ORIGIN_EXE and
#   QUORVEX_CAVES_EXE, and on
#   POSIX builds QUORVEX_ERROR_TEXT, the helper that prints the build's own C
#   library's error descriptions (tests/support/ErrorText.cpp);
# - in a cross build, the emulator as QUORVEX_EMULATOR: the cross-compiling
#   emulator, each word shell-quoted (Wine's launcher for the Windows build,
#   QEMU for s390x, node for Emscripten's node builds), and for the Windows
#   build QUORVEX_PLATFORM=windows and QUORVEX_CRLF=1, for Emscripten's
#   QUORVEX_RUNTIME=node;
# - under Wine, the fixture wine_server and Wine's settings
#   (cmake/WineTesting.cmake);
# - SKIP_RETURN_CODE 77: the runner ends with 77 when every case of the
#   module was skipped, which CTest shows as skipped.
include_guard(GLOBAL)

if(NOT DEFINED Python3_EXECUTABLE AND NOT DEFINED Python3_ROOT_DIR)
  set(Python3_ROOT_DIR /usr)
  set(Python3_FIND_UNVERSIONED_NAMES FIRST)
endif()
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

set(QUORVEX_PYTHON_HARNESS ${PROJECT_SOURCE_DIR}/tests/harness)

function(quorvex_add_python_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TIMEOUT" "LABELS;ENVIRONMENT")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()

  # PYTHONPATH's separator is the host's; the list's own ";" would split
  # the ENVIRONMENT property, so it is escaped.
  if(CMAKE_HOST_WIN32)
    set(path "${QUORVEX_PYTHON_HARNESS}\\;${CMAKE_CURRENT_SOURCE_DIR}")
  else()
    set(path "${QUORVEX_PYTHON_HARNESS}:${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(environment
    "PYTHONPATH=${path}"
    "PYTHONDONTWRITEBYTECODE=1"
    "QUORVEX_EXE=$<TARGET_FILE:quorvex>"
    "QUORVEX_ORIGIN_EXE=$<TARGET_FILE:quorvex-origin>"
    "QUORVEX_CAVES_EXE=$<TARGET_FILE:quorvex-caves>"
  )
  # The C library's error descriptions, from the build's own helper.
  if(TARGET quorvex_error_text)
    list(APPEND environment "QUORVEX_ERROR_TEXT=$<TARGET_FILE:quorvex_error_text>")
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(words)
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
      string(REPLACE "'" "'\\''" word "${word}")
      list(APPEND words "'${word}'")
    endforeach()
    list(JOIN words " " emulator)
    list(APPEND environment "QUORVEX_EMULATOR=${emulator}")
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    list(APPEND environment "QUORVEX_PLATFORM=windows" "QUORVEX_CRLF=1")
  endif()
  # Emscripten's node builds number system errors their own way (the
  # reports' file errors are checked for their shape, as for Windows).
  if(EMSCRIPTEN)
    list(APPEND environment "QUORVEX_RUNTIME=node")
  endif()
  if(QUORVEX_WINE_TEST_PROPERTIES)
    list(APPEND environment ${QUORVEX_WINE_ENVIRONMENT})
  endif()
  list(APPEND environment ${arg_ENVIRONMENT})

  set(labels system ${arg_LABELS})

  foreach(module IN LISTS arg_UNPARSED_ARGUMENTS)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test_${module}.py)
      message(FATAL_ERROR "quorvex_add_python_tests: no test_${module}.py in "
                          "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    add_test(NAME system.${module}
      COMMAND ${Python3_EXECUTABLE} -m run_tests test_${module})
    set_tests_properties(system.${module} PROPERTIES
      ENVIRONMENT "${environment}"
      LABELS "${labels}"
      TIMEOUT ${arg_TIMEOUT}
      SKIP_RETURN_CODE 77
      ${QUORVEX_WINE_TEST_PROPERTIES})
  endforeach()
endfunction()
