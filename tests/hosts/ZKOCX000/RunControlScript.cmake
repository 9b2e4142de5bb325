# Runs one script of tests/hosts/ZKOCX000/scripts through the main host with
# a copy of the Gauge control in its work folder (where registration writes
# the control's type library) and a copy of the control module without a
# project (bare.so), and compares what it traces with NAME.out.
#   -DZKAPP= -DZKPACK= -DGAUGE=path/gauge.so -DBARE=path/zkocx000.so -DSCRIPT=path/NAME.zk -DWORK=folder
# The work folder holds the run's own Windows folder (so its registry) and
# COM folder.
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows ${WORK}/com)
file(CHMOD ${WORK}/com PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(COPY ${GAUGE} DESTINATION ${WORK})
file(COPY_FILE ${BARE} ${WORK}/bare.so)
set(ENV{ZELK_WINDIR} ${WORK}/windows)
set(ENV{ZELK_COM_RUNDIR} ${WORK}/com)
set(GAUGE ${WORK}/gauge.so)
set(BARE ${WORK}/bare.so)
configure_file(${SCRIPT} ${WORK}/${name}.zlk @ONLY)
execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 40)
file(READ ${folder}/${name}.out expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${name}: the output differs from ${folder}/${name}.out\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name}: exit code ${code}\n${errors}")
endif()
