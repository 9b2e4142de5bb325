# Runs a debugger script of tests/peerlink/scripts in the main host, which
# starts the host again for debugging with a project of tests/peerlink/
# debuggee, in one folder with one private Windows folder and one folder for
# the objects the two share. The debugger's standard output is compared with
# NAME.out; it must end with code 0. With -DBESIDE=1 the debugger starts
# nothing: the program runs with /DEBUG /BATCH beside it, its standard output
# feeding the debugger's input; the debugger must end with code 0 and the
# program, which ends with an error, with code 1. With -DENDED=line the
# debugger starts nothing either: the program runs with /DEBUG /BATCH beside
# it with its standard output a file (so fully buffered), both must end with
# code 0, and the file must hold the line (and its end) then. Without DEBUGGEE the script
# gets PROGRAM as its command line instead (a packaged host carries its
# application).
#   -DZKAPP= -DZKPACK= -DSCRIPT=path/NAME.zk -DDEBUGGEE=path/PROJECT.zk -DWORK=folder [-DBESIDE=1 | -DENDED=line]
#   -DZKAPP= -DZKPACK= -DSCRIPT=path/NAME.zk -DPROGRAM=path -DWORK=folder
include(${CMAKE_CURRENT_LIST_DIR}/ScriptWorkFolder.cmake)
set(debuggee)
if(DEBUGGEE)
  get_filename_component(debuggee ${DEBUGGEE} NAME_WE)
  configure_file(${DEBUGGEE} ${WORK}/${debuggee}.zlk COPYONLY)
endif()
foreach(project ${name} ${debuggee})
  execute_process(COMMAND ${ZKPACK} project ${project}.prj ${project}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR "zkpack failed for ${project}: ${packed}")
  endif()
endforeach()
if(BESIDE)
  execute_process(COMMAND ${ZKAPP} /DEBUG /BATCH /P${debuggee}.prj
                  COMMAND ${ZKAPP} /BATCH /p${name}.prj
                  WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULTS_VARIABLE codes TIMEOUT 60)
  set(code 0)
  if(NOT codes STREQUAL "1;0")
    set(code "${codes}")
  endif()
elseif(DEFINED ENDED)
  execute_process(COMMAND sh -c "exec \"$0\" /DEBUG /BATCH /P$1.prj > $1.txt" ${ZKAPP} ${debuggee}
                  COMMAND ${ZKAPP} /BATCH /p${name}.prj
                  WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULTS_VARIABLE codes TIMEOUT 60)
  set(code 0)
  if(NOT codes STREQUAL "0;0")
    set(code "${codes}")
  endif()
  file(READ ${WORK}/${debuggee}.txt traced)
  if(NOT traced STREQUAL "${ENDED}\n")
    message(FATAL_ERROR "${debuggee}: its standard output holds\n${traced}\n--- instead of the line\n${ENDED}\n--- errors:\n${errors}")
  endif()
elseif(NOT DEBUGGEE)
  execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj -- ${PROGRAM}
                  WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
else()
  execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj -- ${ZKAPP} ${debuggee}.prj
                  WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
endif()
file(READ ${folder}/${name}.out expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${name}: the output differs from ${folder}/${name}.out\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name}: exit code ${code}\n${errors}")
endif()
