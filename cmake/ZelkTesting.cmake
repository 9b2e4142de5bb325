# GoogleTest is built from Debian's source package for the 32-bit target, so no
# i386 build of the test libraries needs to be installed.
set(ZELK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${ZELK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# zelk_add_gtest(NAME SOURCES ... LIBS ...): one test program, each test case
# registered with CTest on its own so that `ctest -j` spreads them. A program
# without sources yet (a folder still being filled) is skipped.
function(zelk_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    message(STATUS "${name}: no test sources yet, skipped")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # Tests run headless even on a desktop, a shutdown they ask for and a
  # program the shell would open are only written down, and each process keeps its windows to itself (a test of two
  # processes gives its children a folder of their own). Discovery keeps one
  # value per property, so the rest of the environment is set on the
  # discovered tests by a file CTest reads after them.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT ZELK_DISPLAY=headless)
  set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${environment_file}"
       "if(DEFINED ${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION\n"
       "    \"ZELK_SHUTDOWN_RECORD=set:${CMAKE_BINARY_DIR}/shutdown-requests.log;ZELK_PROCESS_WINDOWS=set:0;ZELK_SHELL_RECORD=set:${CMAKE_BINARY_DIR}/shell-launches.log\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()

# zelk_add_whole_gtest(NAME [ARGS arg...] [TIMEOUT seconds]): the program
# NAME of zelk_add_gtest run whole twice more, in its own order (NAME_whole)
# and shuffled with a fixed seed (NAME_shuffled), in the environment of its
# single cases: state one case leaves behind for the next shows only there.
function(zelk_add_whole_gtest name)
  cmake_parse_arguments(W "" "TIMEOUT" "ARGS" ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 300)
  endif()
  add_test(NAME ${name}_whole COMMAND ${name} ${W_ARGS})
  add_test(NAME ${name}_shuffled COMMAND ${name} --gtest_shuffle --gtest_random_seed=20261 ${W_ARGS})
  # Each run publishes its COM class objects in a run folder of its own, not
  # in the user's shared one, where the programs of other tests running at
  # the same time publish theirs.
  foreach(run whole shuffled)
    set_tests_properties(${name}_${run} PROPERTIES TIMEOUT ${W_TIMEOUT}
      ENVIRONMENT "ZELK_DISPLAY=headless;ZELK_SHUTDOWN_RECORD=${CMAKE_BINARY_DIR}/shutdown-requests.log;ZELK_PROCESS_WINDOWS=0;ZELK_SHELL_RECORD=${CMAKE_BINARY_DIR}/shell-launches.log;ZELK_COM_RUNDIR=${CMAKE_CURRENT_BINARY_DIR}/${name}_${run}.com")
  endforeach()
endfunction()

# zelk_add_script_tests(PREFIX DIRECTORY dir NEEDS target... [DATA dir]
#                       [NO_DISPLAY] [WINDIR] [ENVIRONMENT VAR=value...]):
# every NAME.zk of the folder is one test PREFIX_NAME, packed and run by the
# main host with /BATCH in a folder of its own (tests/bigint/RunScript.cmake),
# its standard output and exit code compared with NAME.out beside it. The
# tests are made only when every target of NEEDS exists (zkapp and zkpack
# always). NO_DISPLAY runs the host with DISPLAY unset; WINDIR gives each
# run a private, fresh Windows folder. Every test runs headless, and a
# shutdown it asks for (ZELK_SHUTDOWN_RECORD) and a program the shell would
# open (ZELK_SHELL_RECORD) are only written down.
function(zelk_add_script_tests prefix)
  cmake_parse_arguments(S "NO_DISPLAY;WINDIR" "DIRECTORY;DATA;VARIANT" "NEEDS;ENVIRONMENT" ${ARGN})
  foreach(target zkapp zkpack ${S_NEEDS})
    if(NOT TARGET ${target})
      return()
    endif()
  endforeach()
  set(options)
  if(S_DATA)
    list(APPEND options -DDATA=${S_DATA})
  endif()
  if(S_NO_DISPLAY)
    list(APPEND options -DNO_DISPLAY=1)
  endif()
  if(S_WINDIR)
    list(APPEND options -DWINDIR=windows)
  endif()
  # A second run of the same scripts on other data: a work folder of its
  # own, and NAME.VARIANT.out where the output differs from NAME.out.
  set(work script)
  if(S_VARIANT)
    list(APPEND options -DVARIANT=${S_VARIANT})
    set(work script_${S_VARIANT})
  endif()
  set(environment ZELK_DISPLAY=headless ZELK_SHUTDOWN_RECORD=${CMAKE_BINARY_DIR}/shutdown-requests.log
                  ZELK_PROCESS_WINDOWS=0 ZELK_SHELL_RECORD=${CMAKE_BINARY_DIR}/shell-launches.log ${S_ENVIRONMENT})
  file(GLOB scripts CONFIGURE_DEPENDS ${S_DIRECTORY}/*.zk)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME ${prefix}_${name}
      COMMAND ${CMAKE_COMMAND} -DZKAPP=$<TARGET_FILE:zkapp> -DZKPACK=$<TARGET_FILE:zkpack>
              -DSCRIPT=${script} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${work}_${name} ${options}
              -P ${PROJECT_SOURCE_DIR}/tests/bigint/RunScript.cmake)
    set_tests_properties(${prefix}_${name} PROPERTIES TIMEOUT 120 ENVIRONMENT "${environment}")
  endforeach()
endfunction()
