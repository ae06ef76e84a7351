# Checks one manual page with mandoc: "mandoc -Tlint" finds nothing to say,
# and formatted for a terminal 60 columns wide no line is wider than that.
#
#   cmake -DMANDOC=/usr/bin/mandoc -DPAGE=doc/quorvex.1 -P CheckManPage.cmake

execute_process(COMMAND "${MANDOC}" -Tlint "${PAGE}"
  OUTPUT_VARIABLE _lint ERROR_VARIABLE _lint_errors RESULT_VARIABLE _status)
if(NOT _status EQUAL 0 OR NOT _lint STREQUAL "" OR NOT _lint_errors STREQUAL "")
  message(FATAL_ERROR "mandoc -Tlint ${PAGE} (status ${_status}):\n${_lint}${_lint_errors}")
endif()

set(_width 60)
execute_process(COMMAND "${MANDOC}" -Tascii -Owidth=${_width} "${PAGE}"
  OUTPUT_VARIABLE _text RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "mandoc -Tascii ${PAGE} failed: ${_status}")
endif()
string(ASCII 8 _backspace)
string(REGEX REPLACE ".${_backspace}" "" _text "${_text}")
# Only the lengths matter: characters that would change how the text splits
# into a list (";", "\\", "[" and "]") are counted as any other.
string(REGEX REPLACE "[];\\[]" "." _text "${_text}")
string(REPLACE "\n" ";" _lines "${_text}")
set(_wide "")
foreach(_line IN LISTS _lines)
  string(LENGTH "${_line}" _length)
  if(_length GREATER _width)
    string(APPEND _wide "${_length}: ${_line}\n")
  endif()
endforeach()
if(NOT _wide STREQUAL "")
  message(FATAL_ERROR "${PAGE} has lines wider than ${_width} columns:\n${_wide}")
endif()
