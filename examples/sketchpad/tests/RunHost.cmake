# Runs the sketch pad's own project in the main host's loop, headless, with
# a UI script playing the user. Not a batch run: a batch run ends once its
# files have run and no window of its own shows, and the pad's window is
# owned by the host's main window; the pad ends the program itself when its
# window closes.
#   -DZKAPP= -DPROJECT=sketchpad.prj -DUI=steps.ui -DEXPECTED=saved.txt
#   -DEXPECTED_LOG=boxes.log -DWORK=folder [-DOPEN=drawing.txt]
# OPEN, a drawing file for the script to open, is copied into WORK first.
# The program must end by itself with exit code 0 once the script closes
# its window, the drawing it saved must equal EXPECTED, and the boxes it
# showed, with the answers they took, must be those of EXPECTED_LOG (each
# asked answer there differs from the box's default, which a box left to
# the headless loop would take).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows)
if(OPEN)
  configure_file(${OPEN} ${WORK} COPYONLY)
endif()
unset(ENV{DISPLAY})
set(ENV{ZELK_DISPLAY} headless)
set(ENV{ZELK_WINDIR} ${WORK}/windows)
set(ENV{ZELK_UI_SCRIPT} ${UI})
set(ENV{ZELK_UI_LOG} ${WORK}/ui.log)
execute_process(COMMAND ${ZKAPP} /HIDE /p${PROJECT} -- saved.txt WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the sketch pad ended with ${code}\n${output}\n${errors}")
endif()
set(log "")
if(EXISTS ${WORK}/ui.log)
  file(READ ${WORK}/ui.log log)
endif()
file(READ ${EXPECTED_LOG} expected_log)
if(NOT log STREQUAL expected_log)
  message(FATAL_ERROR "the boxes differ from ${EXPECTED_LOG}\n--- got:\n${log}\n--- errors:\n${errors}")
endif()
if(NOT EXISTS ${WORK}/saved.txt)
  message(FATAL_ERROR "the sketch pad saved nothing\n${output}\n${errors}")
endif()
file(READ ${WORK}/saved.txt saved)
file(READ ${EXPECTED} expected)
if(NOT saved STREQUAL expected)
  message(FATAL_ERROR "the saved drawing differs from ${EXPECTED}\n--- got:\n${saved}\n--- errors:\n${errors}")
endif()
