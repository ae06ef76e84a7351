# Compresses one file the way Debian packages want it: the best compression,
# and neither the file's name nor a time stamp in the gzip header, so the
# result depends on the content alone.
#
#   cmake -DGZIP=/bin/gzip -DIN=file -DOUT=file.gz -P GzipFile.cmake

foreach(_var IN ITEMS GZIP IN OUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "GzipFile.cmake needs -D${_var}=...")
  endif()
endforeach()

execute_process(COMMAND "${GZIP}" -9 -n -c "${IN}"
  OUTPUT_FILE "${OUT}.part"
  RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  file(REMOVE "${OUT}.part")
  message(FATAL_ERROR "${GZIP} -9 -n ${IN} failed: ${_status}")
endif()
file(RENAME "${OUT}.part" "${OUT}")
