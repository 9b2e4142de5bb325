# The folder a script of tests/peerlink/scripts runs in, as the runners here
# make it: WORK anew with a private Windows folder and a folder for the
# objects the processes share, the script copied in as NAME.zlk, and the
# environment that points the host at both. Sets `name` (the script's) and
# `folder` (where its NAME.out lies).
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows ${WORK}/run)
# The layer shares names only through a folder closed to everyone else.
file(CHMOD ${WORK}/run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
configure_file(${SCRIPT} ${WORK}/${name}.zlk COPYONLY)
unset(ENV{DISPLAY})
set(ENV{ZELK_WINDIR} ${WORK}/windows)
set(ENV{ZELK_RUNTIME_DIR} ${WORK}/run)
# The windows of the processes see each other.
set(ENV{ZELK_PROCESS_WINDOWS} 1)
set(ENV{ZELK_DISPLAY} headless)
