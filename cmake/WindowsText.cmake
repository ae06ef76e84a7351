# Writes a text file for the Windows download: every line ended by CR LF.
# A manual page is first formatted as plain text (no bold or underline
# overstrikes) by mandoc or groff.
#
#   cmake -DIN=README.md -DOUT=README.txt -P WindowsText.cmake
#   cmake -DIN=doc/quorvex.1 -DOUT=quorvex.txt -DFORMATTER=/usr/bin/mandoc
#         -P WindowsText.cmake

foreach(_var IN ITEMS IN OUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "WindowsText.cmake needs -D${_var}=...")
  endif()
endforeach()

if(DEFINED FORMATTER AND NOT FORMATTER STREQUAL "")
  get_filename_component(_formatter_name "${FORMATTER}" NAME)
  if(_formatter_name MATCHES "groff")
    set(_command "${FORMATTER}" -man -Tascii -P-cbou "${IN}")
  else()
    set(_command "${FORMATTER}" -Tascii "${IN}")
  endif()
  execute_process(COMMAND ${_command}
    OUTPUT_VARIABLE _text
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "${_command} failed: ${_status}")
  endif()
  # Bold is "c BS c", underline "_ BS c": keep the last character of each.
  string(ASCII 8 _backspace)
  string(REGEX REPLACE ".${_backspace}" "" _text "${_text}")
else()
  file(READ "${IN}" _text)
endif()

string(REPLACE "\r\n" "\n" _text "${_text}")
string(REPLACE "\n" "\r\n" _text "${_text}")
file(WRITE "${OUT}" "${_text}")
