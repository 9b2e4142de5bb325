# The broker's access list as a static library of its own, so that the
# broker program, its tests and the fuzz program link the same objects. It
# reaches the run time's logon check through the library's own header.
if(TARGET zelk)
  add_library(zkbrok_access STATIC ${CMAKE_CURRENT_LIST_DIR}/AccessList.cpp)
  set_target_properties(zkbrok_access PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(zkbrok_access PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_include_directories(zkbrok_access PRIVATE ${PROJECT_SOURCE_DIR}/runtime/library)
  target_link_libraries(zkbrok_access PUBLIC zelk zkplatform)
endif()
