# The broker's access list: the reader and the decision on a processor of
# the test's own (zkbrok_access_tests), and the system logon through PAM
# with the test's own services and accounts (zkbrok_logon_tests). The
# library itself is defined after the tests' folder is read; its name is
# resolved when the build is generated.
if(TARGET zelk AND TARGET zelk_test_support)
  zelk_add_gtest(zkbrok_access_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessListTest.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/AccessListScriptTest.cpp LIBS zkbrok_access zelk_test_support)
  target_compile_definitions(zkbrok_access_tests PRIVATE
    WRITE_ACCESS_LIST_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/scripts/write_access_list.zk")
endif()
# The logon tests run under the PAM wrapper with a service folder and a
# password file made here; the refusing module is ours. One CTest test runs
# the whole program, so that the wrapper's variables reach every case.
find_library(ZELK_PAM_WRAPPER NAMES pam_wrapper PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH)
set(ZELK_PAM_MATRIX /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pam_wrapper/pam_matrix.so)
if(TARGET zelk AND TARGET zelk_test_support AND ZELK_PAM_WRAPPER AND EXISTS ${ZELK_PAM_MATRIX})
  add_library(zkbrok_refusing_pam MODULE ${CMAKE_CURRENT_LIST_DIR}/RefusingPamModule.cpp)
  set_target_properties(zkbrok_refusing_pam PROPERTIES PREFIX "")
  add_executable(zkbrok_logon_tests ${CMAKE_CURRENT_LIST_DIR}/AccountLogonTest.cpp)
  target_include_directories(zkbrok_logon_tests PRIVATE ${PROJECT_SOURCE_DIR}/runtime/library)
  target_link_libraries(zkbrok_logon_tests PRIVATE zkbrok_access zelk_test_support GTest::gtest GTest::gtest_main)
  add_dependencies(zkbrok_logon_tests zkbrok_refusing_pam)
  set(pam_folder ${CMAKE_CURRENT_BINARY_DIR}/zkbrok_pam)
  file(WRITE ${pam_folder}/passdb "zkuser:Right-Pw-5:zkbrok\nzkplain:Plain-Pw-7:zkbrok\nzkother:Other-Pw-6:zkother\nzkrun:Run-Pw-8:zelk\n")
  foreach(service zkbrok zelk zkother)
    file(WRITE ${pam_folder}/services/${service}
         "auth required ${ZELK_PAM_MATRIX} passdb=${pam_folder}/passdb\n"
         "account required ${ZELK_PAM_MATRIX} passdb=${pam_folder}/passdb\n")
  endforeach()
  # Every service the folder does not name is refused.
  file(WRITE ${pam_folder}/services/other
       "auth required /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/security/pam_deny.so\n"
       "account required /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/security/pam_deny.so\n")
  file(GENERATE OUTPUT ${pam_folder}/services/zkdenied
       CONTENT "auth required $<TARGET_FILE:zkbrok_refusing_pam>\naccount required $<TARGET_FILE:zkbrok_refusing_pam>\n")
  add_test(NAME zkbrok_logon_tests COMMAND zkbrok_logon_tests)
  set_tests_properties(zkbrok_logon_tests PROPERTIES TIMEOUT 120
    ENVIRONMENT "LD_PRELOAD=${ZELK_PAM_WRAPPER};PAM_WRAPPER=1;PAM_WRAPPER_SERVICE_DIR=${pam_folder}/services;ZELK_DISPLAY=headless;ZELK_PROCESS_WINDOWS=0")
  if(ZELK_SANITIZE)
    # The wrapper comes before the sanitizer's run time in the preload list,
    # and the sanitizers need the wrapper's deep binding off (Debian 12's
    # wrapper reads the switch under the name UID_WRAPPER_DISABLE_DEEPBIND,
    # later ones under PAM_WRAPPER_DISABLE_DEEPBIND).
    set_tests_properties(zkbrok_logon_tests PROPERTIES ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::verify_asan_link_order=0;PAM_WRAPPER_DISABLE_DEEPBIND=set:1;UID_WRAPPER_DISABLE_DEEPBIND=set:1")
  endif()
endif()
