# Runs the test-tone example (examples/tone) on a file device instead of a
# sound card: it must name the device, play the whole second and end.
#   -DZKAPP= -DPROJECT=tone.prj -DWORK=folder
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows)
file(WRITE ${WORK}/windows/zelkmedia.ini "[Device0]\nKind=file\nName=Tone file\nOutput=tone.wav\n")
set(ENV{ZELK_WINDIR} ${WORK}/windows)
unset(ENV{DISPLAY})
execute_process(COMMAND ${ZKAPP} /BATCH /p${PROJECT} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 60)
if(NOT output STREQUAL "playing on device 0: Tone file\ndone\n" OR NOT code EQUAL 0)
  message(FATAL_ERROR "tone example: exit code ${code}\n--- got:\n${output}\n--- errors:\n${errors}")
endif()
# A WAV header of 44 bytes and four blocks of 5512 samples.
file(SIZE ${WORK}/tone.wav size)
if(NOT size EQUAL 44140)
  message(FATAL_ERROR "tone example: tone.wav holds ${size} bytes, not 44140")
endif()
