# The broker's access list: the reader and the decision on a processor of
# the test's own (zkbrok_access_tests), and the system logon through PAM
# with the test's own services and accounts (zkbrok_logon_tests). The
# library itself is defined after the tests' folder is read; its name is
# resolved when the build is generated.
if(TARGET zelk AND TARGET zelk_test_support)
  zelk_add_gtest(zkbrok_access_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessListTest.cpp
                 LIBS zkbrok_access zelk_test_support)
endif()
