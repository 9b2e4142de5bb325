# Runs one script of tests/tcpkit/scripts through the main host inside a
# network of its own (tests/net/RunInNetns.sh: new user, network, mount and
# process namespaces with the loopback up), so that its fixed ports meet
# nothing else and whatever it started ends with it (also when the run is
# cut off at its time limit), and compares what it traces with NAME.out.
#   -DZKAPP= -DZKPACK= -DSCRIPT=path/NAME.zk -DWORK=folder [-DPAIR=1]
#   [-DHOSTS=file] [-DPING_RANGE=low,high] [-DSETUP=shell commands]
# HOSTS is the namespace's only source of host names, PING_RANGE its
# net.ipv4.ping_group_range (a list, since CMake splits no blanks here;
# unset: nobody may ping), SETUP runs inside before the host.
# With PAIR the script runs as two processes at once in the one network,
# the first with "first" on its command line, the second with "second";
# the first's standard output feeds the second's input, which it does not
# read, and only the second's output is compared.
# The namespaces cannot be had everywhere; the test then says so and CTest
# counts it skipped (SKIP_REGULAR_EXPRESSION).
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows ${WORK}/run)
file(CHMOD ${WORK}/run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
configure_file(${SCRIPT} ${WORK}/${name}.zlk COPYONLY)
unset(ENV{DISPLAY})
set(ENV{ZELK_WINDIR} ${WORK}/windows)
set(ENV{ZELK_RUNTIME_DIR} ${WORK}/run)
set(ENV{ZELK_DISPLAY} headless)
execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
if(PAIR)
  set(run "\"$0\" /BATCH /p${name}.prj first | \"$0\" /BATCH /p${name}.prj second")
else()
  set(run "exec \"$0\" /BATCH /p${name}.prj")
endif()
if(SETUP)
  set(run "${SETUP} && ${run}")
endif()
set(options)
if(HOSTS)
  list(APPEND options --hosts ${HOSTS})
endif()
if(PING_RANGE)
  string(REPLACE "," " " range "${PING_RANGE}")
  list(APPEND options --ping-range "${range}")
endif()
# The host is the namespace's first process: the timeout that ends it at
# 55 s ends everything it started, before CMake's own limit cuts the runner.
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../net/RunInNetns.sh ${options}
                        -- timeout -s KILL 55 sh -c "${run}" ${ZKAPP}
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
if(code EQUAL 77 AND errors MATCHES "RunInNetns: ")
  message("no network namespace here: skipped")
  return()
endif()
file(READ ${folder}/${name}.out expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${name}: the output differs from ${folder}/${name}.out\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name}: exit code ${code}\n${errors}")
endif()
