# Library-module containers and applications carried in a host's image.
#
# zelk_add_library_module(NAME [LOCALE name] [OLDER] SOURCES src...) builds the container NAME.so
# (lower-case, no lib prefix) from the container library into the build's bin
# folder, where LoadLibraryA finds a bare name beside the programs and the
# run-time libraries, and then packs the sources into it with zkpack. A
# source may be preceded by -l (listed in small letters) or -u (carried but
# not listed). Sources are named relative to the calling folder, and the
# module names are made from those relative paths, so that they do not
# depend on where the tree is checked out. LOCALE fills the container's
# locale entries with that locale name. OLDER builds an older container:
# its library registers the custom controls of bwcc32 when it is loaded,
# and it is packed in the older form (zkpack -older: no locale entries).
#
# zelk_embed_application(TARGET SOURCES src...) packs the sources into the
# executable TARGET after every link of it, the same way.
#
# zelk_add_resources(TARGET SCRIPT [INCLUDES dir...] [DEPENDS file...])
# compiles the resource script into the image of TARGET (a module or an
# executable) after every link of it, with `zkpack resources`. The script's
# resources replace the other resources the image carried; packed modules
# stay. The target is linked again when the script or a DEPENDS file (the
# headers and image files it names) changes. A bad script fails the build
# with "FILE(LINE): message".
set(ZELK_CONTAINER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../modules/container/ContainerLibrary.cpp)

# The packer's arguments for the sources, and the files they name.
function(_zelk_pack_arguments out_args out_files)
  set(args)
  set(files)
  foreach(word ${ARGN})
    list(APPEND args ${word})
    if(NOT word STREQUAL "-l" AND NOT word STREQUAL "-u")
      get_filename_component(file ${word} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND files ${file})
    endif()
  endforeach()
  set(${out_args} ${args} PARENT_SCOPE)
  set(${out_files} ${files} PARENT_SCOPE)
endfunction()

function(zelk_add_library_module name)
  cmake_parse_arguments(M "OLDER" "LOCALE" "SOURCES" ${ARGN})
  string(TOLOWER "${name}" file)
  _zelk_pack_arguments(args files ${M_SOURCES})
  if(M_LOCALE)
    list(PREPEND args -locale ${M_LOCALE})
  elseif(M_OLDER)
    list(PREPEND args -older)
  endif()
  add_library(${name} MODULE ${ZELK_CONTAINER_SOURCE})
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${file} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    # The container is linked again, and so packed again, when a source changes.
    LINK_DEPENDS "${files}")
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:zkplatform,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(${name} PRIVATE dl)
  if(M_OLDER)
    target_compile_definitions(${name} PRIVATE ZK_CONTAINER_CUSTOM_CONTROLS)
    target_link_libraries(${name} PRIVATE zkplatform)
    if(TARGET bwcc32)
      add_dependencies(${name} bwcc32)
    endif()
  endif()
  add_dependencies(${name} zkpack)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND $<TARGET_FILE:zkpack> container $<TARGET_FILE:${name}> ${args}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    VERBATIM)
endfunction()

function(zelk_embed_application target)
  cmake_parse_arguments(M "" "" "SOURCES" ${ARGN})
  _zelk_pack_arguments(args files ${M_SOURCES})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${files})
  add_dependencies(${target} zkpack)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:zkpack> embed $<TARGET_FILE:${target}> ${args}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    VERBATIM)
endfunction()

function(zelk_add_resources target script)
  cmake_parse_arguments(R "" "" "INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(file ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(args)
  foreach(folder ${R_INCLUDES})
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args -I ${folder})
  endforeach()
  set(depends ${file})
  foreach(dependency ${R_DEPENDS})
    get_filename_component(dependency ${dependency} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND depends ${dependency})
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${depends})
  add_dependencies(${target} zkpack)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:zkpack> resources $<TARGET_FILE:${target}> ${file} ${args}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    VERBATIM)
endfunction()
