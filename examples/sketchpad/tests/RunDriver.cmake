# Runs the sketch pad with a driver script in place of its main file.
#   -DZKAPP= -DZKPACK= -DSOURCES=a.zlk|b.zk -DEXPECTED=driver.out -DWORK=folder
# The sources are copied into a fresh folder and packed as one project in
# that order; zkapp runs it in batch mode without a display and with a
# Windows folder of its own, and its standard output must equal EXPECTED
# and its exit code be 0.
string(REPLACE "|" ";" sources "${SOURCES}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows)
set(names)
foreach(source ${sources})
  get_filename_component(name ${source} NAME_WE)
  configure_file(${source} ${WORK}/${name}.zlk COPYONLY)
  list(APPEND names ${name}.zlk)
endforeach()
unset(ENV{DISPLAY})
set(ENV{ZELK_WINDIR} ${WORK}/windows)
execute_process(COMMAND ${ZKPACK} project driver.prj ${names} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
execute_process(COMMAND ${ZKAPP} /BATCH /pdriver.prj WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the driver's output differs from ${EXPECTED}\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the driver ended with exit code ${code}\n${errors}")
endif()
