# The man page: scdoc reads standard input and writes standard output, IN -> OUT (gzipped, as a
# Debian package carries man pages). Its date is SOURCE_DATE_EPOCH's, so that two builds of the
# same release make the same page.
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${IN} OUTPUT_FILE ${OUT}.roff RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.roff)
  message(FATAL_ERROR "scdoc failed on ${IN}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DIN=${OUT}.roff -DOUT=${OUT} -P ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
                RESULT_VARIABLE rc)
file(REMOVE ${OUT}.roff)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on the man page")
endif()
