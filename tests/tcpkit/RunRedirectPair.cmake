# Runs the hand-over pair of tests/tcpkit/redirect through two main hosts in
# one network and process namespace of their own: the worker in the
# background, the dispatcher as the namespace's first process (its process
# ID is 1, which its script relies on). Both share a runtime folder and
# reach each other's windows; each one's output is compared with its .out.
#   -DZKAPP= -DZKPACK= -DFOLDER=tests/tcpkit/redirect -DWORK=folder
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows ${WORK}/run)
file(CHMOD ${WORK}/run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
foreach(name worker dispatcher)
  configure_file(${FOLDER}/${name}.zk ${WORK}/${name}.zlk COPYONLY)
  execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR "zkpack failed for ${name}: ${packed}")
  endif()
endforeach()
unset(ENV{DISPLAY})
set(ENV{ZELK_WINDIR} ${WORK}/windows)
set(ENV{ZELK_RUNTIME_DIR} ${WORK}/run)
set(ENV{ZELK_DISPLAY} headless)
set(ENV{ZELK_PROCESS_WINDOWS} 1)
execute_process(COMMAND unshare --net --mount --pid --fork --mount-proc --map-root-user true RESULT_VARIABLE usable
                OUTPUT_QUIET ERROR_QUIET)
if(NOT usable EQUAL 0)
  message("no network namespace here: skipped")
  return()
endif()
# The worker's output goes to a file; the shell waits for it after the
# dispatcher, so that its exit code counts too.
execute_process(COMMAND unshare --net --mount --pid --fork --kill-child --mount-proc --map-root-user
                        sh -c "ip link set lo up && { \"$0\" /BATCH /pworker.prj > worker.got 2> worker.err & } && \"$0\" /BATCH /pdispatcher.prj; d=$?; wait; w=$?; exit $((d * 16 + w))" ${ZKAPP}
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 90)
file(READ ${FOLDER}/dispatcher.out expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "dispatcher: the output differs from ${FOLDER}/dispatcher.out\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
file(READ ${WORK}/worker.got worker_output)
file(READ ${FOLDER}/worker.out worker_expected)
if(NOT worker_output STREQUAL worker_expected)
  file(READ ${WORK}/worker.err worker_errors)
  message(FATAL_ERROR "worker: the output differs from ${FOLDER}/worker.out\n--- got:\n${worker_output}\n--- errors:\n${worker_errors}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit codes (dispatcher * 16 + worker) ${code}\n${errors}")
endif()
