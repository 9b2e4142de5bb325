# Runs one script of tests/peerlink/scripts through the main host while
# fake_broker serves as the broker of this machine, both in one folder with
# a private Windows folder and a folder for the objects they share, and
# compares what the script traces with NAME.out beside it. The broker is up
# before the script starts, so that the script never starts a broker
# program of its own; PATH names an empty folder for the same reason.
#   -DZKAPP= -DZKPACK= -DBROKER= -DSCRIPT=path/NAME.zk -DWORK=folder
include(${CMAKE_CURRENT_LIST_DIR}/ScriptWorkFolder.cmake)
file(MAKE_DIRECTORY ${WORK}/nothing)
execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
execute_process(COMMAND sh -c "'${BROKER}' serve stop > broker.txt 2>&1 & echo $!" WORKING_DIRECTORY ${WORK}
                OUTPUT_VARIABLE broker OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ready "")
foreach(i RANGE 200)
  file(READ ${WORK}/broker.txt ready)
  if(ready MATCHES "ready")
    break()
  endif()
  execute_process(COMMAND sleep 0.05)
endforeach()
if(NOT ready MATCHES "ready")
  execute_process(COMMAND sh -c "kill -9 ${broker}")
  message(FATAL_ERROR "the broker did not come up: ${ready}")
endif()
set(path $ENV{PATH})
set(ENV{PATH} ${WORK}/nothing)
execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj WORKING_DIRECTORY ${WORK}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
set(ENV{PATH} ${path})
# The broker ends by itself when told, leaving no shared objects behind.
file(WRITE ${WORK}/stop "")
execute_process(COMMAND sh -c "for i in $(seq 100); do kill -0 ${broker} 2>/dev/null || exit 0; sleep 0.05; done; kill -9 ${broker}; exit 1"
                RESULT_VARIABLE stopped)
file(READ ${folder}/${name}.out expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${name}: the output differs from ${folder}/${name}.out\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT stopped EQUAL 0)
  message(FATAL_ERROR "${name}: the broker did not end when told")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name}: exit code ${code}\n${errors}")
endif()
