# Runs one script of tests/autolink/serverscripts through the main host
# against the test automation server, and compares what it traces with
# NAME.out beside it.
#   -DZKAPP= -DZKPACK= -DSERVER=path/zktestsrv -DSCRIPT=path/NAME.zk -DWORK=folder
#   -DMODE=inprocess|local|running
# The work folder holds the run's own Windows folder (so its registry) and
# its own COM folder, so runs at once never see one another's servers.
#   inprocess  nothing is registered first: the script registers the module
#              (the line @REGISTER@ becomes its Zelk->DllRegisterServer)
#   local      `zktestsrv /RegServer` first; activation starts the program
#   running    registered as for local, then `zktestsrv /Running` is started
#              and waited for; it is ended after the run
# The script is copied with @REGISTER@ and @SERVER_PID@ (the running
# server's process, else 0) filled in; one script may so run in every mode,
# compared with NAME.out, or with NAME.MODE.out where that mode answers
# otherwise.
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
get_filename_component(SERVER_DIR ${SERVER} DIRECTORY)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows ${WORK}/com)
file(CHMOD ${WORK}/com PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{ZELK_WINDIR} ${WORK}/windows)
set(ENV{ZELK_COM_RUNDIR} ${WORK}/com)
# A server that never comes up fails the test well inside its time limit.
set(ENV{ZELK_COM_SERVER_WAIT_MS} 10000)

set(SERVER_PID 0)
set(REGISTER "")
if(MODE STREQUAL "inprocess")
  set(REGISTER "Zelk->DllRegisterServer(\"${SERVER_DIR}/zktestsrv.so\");")
endif()
if(MODE STREQUAL "local" OR MODE STREQUAL "running")
  execute_process(COMMAND ${SERVER} /RegServer RESULT_VARIABLE registered ERROR_VARIABLE errors)
  if(NOT registered EQUAL 0)
    message(FATAL_ERROR "zktestsrv /RegServer failed: ${registered}\n${errors}")
  endif()
endif()
if(MODE STREQUAL "running")
  # The shell only puts the server in the background and tells its process
  # ID; the server's own line "running" says when its object is there.
  execute_process(COMMAND sh -c "\"$0\" /Running >running.txt 2>&1 & echo $!" ${SERVER}
                  WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE SERVER_PID OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(up FALSE)
  foreach(waited RANGE 100)
    file(READ ${WORK}/running.txt said)
    if(said MATCHES "running")
      set(up TRUE)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  if(NOT up)
    execute_process(COMMAND kill ${SERVER_PID})
    message(FATAL_ERROR "zktestsrv /Running did not come up: ${said}")
  endif()
endif()

configure_file(${SCRIPT} ${WORK}/${name}.zlk @ONLY)
# The host's own time limit stays below the test's, so that a hanging run
# still reaches the end below, where the running server is ended.
execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(packed EQUAL 0)
  execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 20)
endif()
if(MODE STREQUAL "running")
  # Ends the server this run started (a script may have ended it already).
  execute_process(COMMAND kill ${SERVER_PID} ERROR_QUIET)
endif()
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
set(expected_file ${folder}/${name}.out)
if(EXISTS ${folder}/${name}.${MODE}.out)
  set(expected_file ${folder}/${name}.${MODE}.out)
endif()
file(READ ${expected_file} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${name} (${MODE}): the output differs from ${expected_file}\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name}: exit code ${code}\n${errors}")
endif()
