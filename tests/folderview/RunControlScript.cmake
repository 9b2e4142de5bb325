# Runs one script of tests/folderview/scripts through the main host with a
# copy of the folder-view module in its work folder (registration writes
# beside the module) and a folder of files mapped as drive D:, and compares
# what it traces with NAME.out.
#   -DZKAPP= -DZKPACK= -DMODULE=path/folderscout.so -DSCRIPT=path/NAME.zk -DWORK=folder
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows ${WORK}/com ${WORK}/files/sub)
file(CHMOD ${WORK}/com PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/files/a.txt "a\n")
file(WRITE ${WORK}/files/b.txt "bb\n")
file(WRITE ${WORK}/windows/zelk.ini "[Drives]\nD=${WORK}/files\n")
file(COPY ${MODULE} DESTINATION ${WORK})
get_filename_component(module_name ${MODULE} NAME)
set(ENV{ZELK_WINDIR} ${WORK}/windows)
set(ENV{ZELK_COM_RUNDIR} ${WORK}/com)
set(FOLDERSCOUT ${WORK}/${module_name})
configure_file(${SCRIPT} ${WORK}/${name}.zlk @ONLY)
execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
file(READ ${folder}/${name}.out expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${name}: the output differs from ${folder}/${name}.out\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name}: exit code ${code}\n${errors}")
endif()
