# Runs one script of tests/peerlink/scripts as two processes of the main host
# at once, in one folder with one private Windows folder and one folder for
# the objects the two share: the first gets the word "first" on its command
# line, the second "second". Only the second's output is compared with
# NAME.out (the first's standard output feeds the second's input, which it
# does not read); both must end with code 0.
#   -DZKAPP= -DZKPACK= -DSCRIPT=path/NAME.zk -DWORK=folder
include(${CMAKE_CURRENT_LIST_DIR}/ScriptWorkFolder.cmake)
execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj first
                COMMAND ${ZKAPP} /BATCH /p${name}.prj second
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULTS_VARIABLE codes TIMEOUT 60)
set(expected "")
if(EXISTS ${folder}/${name}.out)
  file(READ ${folder}/${name}.out expected)
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${name}: the output differs from ${folder}/${name}.out\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT codes STREQUAL "0;0")
  message(FATAL_ERROR "${name}: exit codes ${codes}\n${errors}")
endif()
