# Fails unless the library's dynamic section names libzelk and libnumerix
# and no GMP library.   -DLIBRARY=path
execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE section RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${section}")
message(STATUS "${needed}")
if(section MATCHES "gmp")
  message(FATAL_ERROR "${LIBRARY} links GMP: ${needed}")
endif()
if(NOT section MATCHES "libzelk" OR NOT section MATCHES "libnumerix")
  message(FATAL_ERROR "${LIBRARY} does not link zelk and numerix: ${needed}")
endif()
