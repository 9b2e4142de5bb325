# Ping and the name look-ups of the socket extension: a static library of
# position-independent code that tcpkit.so links whole and the tests link
# too. Included once from the top-level list.
if(NOT TARGET tcpkit_lookups)
  add_library(tcpkit_lookups STATIC ${CMAKE_CURRENT_LIST_DIR}/Ping.cpp ${CMAKE_CURRENT_LIST_DIR}/HostLookup.cpp)
  set_target_properties(tcpkit_lookups PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                  VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(tcpkit_lookups PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  # The connector library's GlobalLockGivenUp.h, a header alone.
  target_include_directories(tcpkit_lookups PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../peerlink)
  target_link_libraries(tcpkit_lookups PUBLIC zelk zkplatform)
endif()
