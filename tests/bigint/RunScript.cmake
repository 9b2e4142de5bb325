# Runs one script of tests/bigint/scripts through the main host and compares
# what it traces (standard output) with NAME.out beside it.
#   -DZKAPP= -DZKPACK= -DSCRIPT=path/NAME.zk -DWORK=folder [-DRUNS=n] [-DDATA=folder]
#   [-DNO_DISPLAY=1] [-DWINDIR=name] [-DVARIANT=name]
# The script is packed as a project in a folder of its own and run RUNS
# times (default 1) in that folder, so that a run may read what the one
# before it wrote; every run's output is compared in turn, the expected
# text of run k (from 2) being NAME.k.out. Run k gets the word "runk" on
# its command line (CmdLine). The files of DATA, when given, are copied into
# the folder first, for scripts that read files of their own. NO_DISPLAY
# runs the host without DISPLAY, as on a machine without a desktop; WINDIR
# gives it a Windows folder of its own, a fresh folder of that name in WORK,
# so that the ini files a run writes stay private to the script. VARIANT
# names a second set of expected texts: NAME.VARIANT.out (NAME.VARIANT.k.out)
# where it exists, else the plain one.
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
if(NOT RUNS)
  set(RUNS 1)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
configure_file(${SCRIPT} ${WORK}/${name}.zlk COPYONLY)
if(DATA)
  file(COPY ${DATA}/ DESTINATION ${WORK})
endif()
if(NO_DISPLAY)
  unset(ENV{DISPLAY})
endif()
if(WINDIR)
  file(MAKE_DIRECTORY ${WORK}/${WINDIR})
  set(ENV{ZELK_WINDIR} ${WORK}/${WINDIR})
endif()
execute_process(COMMAND ${ZKPACK} project ${name}.prj ${name}.zlk WORKING_DIRECTORY ${WORK} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zkpack failed: ${packed}")
endif()
foreach(run RANGE 1 ${RUNS})
  execute_process(COMMAND ${ZKAPP} /BATCH /p${name}.prj run${run} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
  if(run EQUAL 1)
    set(expected_file ${folder}/${name}.out)
    set(variant_file ${folder}/${name}.${VARIANT}.out)
  else()
    set(expected_file ${folder}/${name}.${run}.out)
    set(variant_file ${folder}/${name}.${VARIANT}.${run}.out)
  endif()
  if(VARIANT AND EXISTS ${variant_file})
    set(expected_file ${variant_file})
  endif()
  file(READ ${expected_file} expected)
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "run ${run} of ${name}: the output differs from ${expected_file}\n--- got:\n${output}\n--- errors:\n${errors}")
  endif()
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "run ${run} of ${name}: exit code ${code}\n${errors}")
  endif()
endforeach()
