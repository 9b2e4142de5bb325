# add_netns_test(NAME name COMMAND command [arg...] [HOSTS file]
#                [PING_RANGE "low high"] [ENVIRONMENT VAR=value...]
#                [TIMEOUT seconds] [WORKING_DIRECTORY dir])
# A CTest test whose command runs in namespaces of its own through
# RunInNetns.sh: loopback up, the hosts file (if given) the only source of
# host names, net.ipv4.ping_group_range as given (else nobody may ping).
# The test skips where the namespaces cannot be made. It runs headless,
# with the windows of other processes off as every test has them.
set(ZELK_NETNS_RUNNER "${CMAKE_CURRENT_LIST_DIR}/RunInNetns.sh" CACHE INTERNAL "The network-namespace test runner")

function(add_netns_test)
  cmake_parse_arguments(N "" "NAME;HOSTS;PING_RANGE;TIMEOUT;WORKING_DIRECTORY" "COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT N_NAME OR NOT N_COMMAND)
    message(FATAL_ERROR "add_netns_test needs NAME and COMMAND")
  endif()
  set(runner_options)
  if(N_HOSTS)
    list(APPEND runner_options --hosts "${N_HOSTS}")
  endif()
  if(DEFINED N_PING_RANGE)
    list(APPEND runner_options --ping-range "${N_PING_RANGE}")
  endif()
  set(place)
  if(N_WORKING_DIRECTORY)
    set(place WORKING_DIRECTORY "${N_WORKING_DIRECTORY}")
  endif()
  add_test(NAME ${N_NAME} COMMAND sh "${ZELK_NETNS_RUNNER}" ${runner_options} -- ${N_COMMAND} ${place})
  if(NOT N_TIMEOUT)
    set(N_TIMEOUT 120)
  endif()
  set(environment ZELK_DISPLAY=headless ZELK_PROCESS_WINDOWS=0 ${N_ENVIRONMENT})
  set_tests_properties(${N_NAME} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${N_TIMEOUT} ENVIRONMENT "${environment}")
endfunction()
