# Writes CHANGELOG.md as a Debian changelog, the form the package carries.
#
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DPACKAGE=quorvex
#         -DMAINTAINER="Name <address>" -P DebianChangelog.cmake
#
# CHANGELOG.md holds one section per release, newest first:
#
#   ## 0.4 - 2026-12-22
#
#   - One change, in a sentence or more; continuation lines are indented.
#
# Everything else (the title, an introduction) is left out. Each section
# becomes one entry: "PACKAGE (VERSION) unstable; urgency=medium", the items
# as "  * " paragraphs wrapped at 78 columns with the Markdown backquotes
# taken out, and the trailer line with MAINTAINER and the release day at
# midnight UTC.

foreach(_var IN ITEMS IN OUT PACKAGE MAINTAINER)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "DebianChangelog.cmake needs -D${_var}=...")
  endif()
endforeach()

# The day of the week of a date, as RFC 5322 names it (Sakamoto's method).
function(_day_of_week year month day out)
  set(_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR _index "${month} - 1")
  list(GET _offsets ${_index} _offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR _weekday
       "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${_offset} + ${day}) % 7")
  set(_names Sun Mon Tue Wed Thu Fri Sat)
  list(GET _names ${_weekday} _name)
  set(${out} ${_name} PARENT_SCOPE)
endfunction()

# One item as a "  * " paragraph, wrapped at 78 columns.
function(_wrap_item text out)
  string(REPLACE "`" "" text "${text}")
  string(REGEX REPLACE "[ \t]+" ";" _words "${text}")
  set(_result "")
  set(_line "  *")
  foreach(_word IN LISTS _words)
    string(LENGTH "${_line} ${_word}" _length)
    if(_length GREATER 78 AND NOT _line STREQUAL "  *" AND NOT _line STREQUAL "   ")
      string(APPEND _result "${_line}\n")
      set(_line "   ")
    endif()
    string(APPEND _line " ${_word}")
  endforeach()
  string(APPEND _result "${_line}\n")
  set(${out} "${_result}" PARENT_SCOPE)
endfunction()

set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# The file's lines as a list. The characters that would change how a list
# splits (";", "\\", "[" and "]") stand in as control characters until the
# end.
string(ASCII 1 _semicolon)
string(ASCII 2 _backslash)
string(ASCII 3 _open_bracket)
string(ASCII 4 _close_bracket)
file(READ "${IN}" _content)
string(REPLACE ";" "${_semicolon}" _content "${_content}")
string(REPLACE "\\" "${_backslash}" _content "${_content}")
string(REPLACE "[" "${_open_bracket}" _content "${_content}")
string(REPLACE "]" "${_close_bracket}" _content "${_content}")
string(REPLACE "\r" "" _content "${_content}")
string(REPLACE "\n" ";" _lines "${_content}")
set(_text "")
set(_entry_open FALSE)
set(_item "")
set(_trailer "")

macro(_flush_item)
  if(NOT _item STREQUAL "")
    _wrap_item("${_item}" _wrapped)
    string(APPEND _text "${_wrapped}")
    set(_item "")
  endif()
endmacro()

macro(_close_entry)
  _flush_item()
  if(_entry_open)
    string(APPEND _text "\n${_trailer}\n")
    set(_entry_open FALSE)
  endif()
endmacro()

foreach(_line IN LISTS _lines)
  if(_line MATCHES "^## +([^ ]+) +- +([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]) *$")
    _close_entry()
    set(_version "${CMAKE_MATCH_1}")
    set(_year "${CMAKE_MATCH_2}")
    set(_day_text "${CMAKE_MATCH_4}")
    math(EXPR _month "${CMAKE_MATCH_3}")
    math(EXPR _day "${CMAKE_MATCH_4}")
    _day_of_week(${_year} ${_month} ${_day} _weekday)
    math(EXPR _month_index "${_month} - 1")
    list(GET _months ${_month_index} _month_name)
    if(_text STREQUAL "")
      set(_separator "")
    else()
      set(_separator "\n")
    endif()
    string(APPEND _text "${_separator}${PACKAGE} (${_version}) unstable; urgency=medium\n\n")
    set(_trailer " -- ${MAINTAINER}  ${_weekday}, ${_day_text} ${_month_name} ${_year} 00:00:00 +0000")
    set(_entry_open TRUE)
  elseif(_entry_open AND _line MATCHES "^- +(.*)$")
    _flush_item()
    set(_item "${CMAKE_MATCH_1}")
  elseif(_entry_open AND NOT _item STREQUAL "" AND _line MATCHES "^  +(.*)$")
    string(APPEND _item " ${CMAKE_MATCH_1}")
  elseif(_line MATCHES "^#")
    _close_entry()
  endif()
endforeach()
_close_entry()

if(_text STREQUAL "")
  message(FATAL_ERROR "${IN} holds no release section (\"## VERSION - YYYY-MM-DD\")")
endif()
string(REPLACE "${_semicolon}" ";" _text "${_text}")
string(REPLACE "${_backslash}" "\\" _text "${_text}")
string(REPLACE "${_open_bracket}" "[" _text "${_text}")
string(REPLACE "${_close_bracket}" "]" _text "${_text}")
file(WRITE "${OUT}" "${_text}")
