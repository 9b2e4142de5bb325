# Runs one service script of tests/NTSHELL/service through the main host
# (RunScript.cmake) with a Windows folder and a service run folder of its
# own, then stops what it may have left running.
#   -DZKAPP= -DZKPACK= -DZKSVC= -DTEST_SERVICE= -DZELKSERV= -DSCRIPT=path/NAME.zk
#   -DWORK=folder -DRUNSCRIPT=path/RunScript.cmake
# The script names the test service program as @TEST_SERVICE@ and the
# service host as @ZELKSERV@. Every
# service a script makes has "zk " at the start of its name and is listed
# in its first line, "// services: A;B;C", so that a failed run still ends
# them.
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
set(prepared ${WORK}-source)
set(run ${WORK}-run)
file(REMOVE_RECURSE ${prepared} ${run})
file(MAKE_DIRECTORY ${prepared})
configure_file(${SCRIPT} ${prepared}/${name}.zk @ONLY)
configure_file(${folder}/${name}.out ${prepared}/${name}.out COPYONLY)
set(ENV{ZELK_SVC_RUNDIR} ${run})
set(ENV{ZELK_SERVICE_START_WAIT_MS} 10000)
execute_process(COMMAND ${CMAKE_COMMAND} -DZKAPP=${ZKAPP} -DZKPACK=${ZKPACK} -DSCRIPT=${prepared}/${name}.zk
                        -DWORK=${WORK} -DNO_DISPLAY=1 -DWINDIR=windows -P ${RUNSCRIPT}
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(STRINGS ${SCRIPT} first LIMIT_COUNT 1)
string(REGEX REPLACE "^// services: " "" services "${first}")
set(ENV{ZELK_WINDIR} ${WORK}/windows)
foreach(service IN LISTS services)
  execute_process(COMMAND ${ZKSVC} stop ${service} OUTPUT_QUIET ERROR_QUIET TIMEOUT 20)
endforeach()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${output}${errors}")
endif()
