# The layers of the program, one library each, and the rule between them: a
# layer includes only its own headers, the layers it names as below it, and
# src/result.h. A layer is a folder under src/ (design/model is one); a file
# belongs to the deepest layer whose folder holds it, at any depth. Every file
# of a layer is scanned for its project includes when cmake runs and again
# whenever the file changes, so a wrong include stops the configure step and
# the build.

set(VELQUARIN_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLayerIncludes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/LayerList.cmake)

# velquarin_layer(NAME layer SOURCES files... [USES lower layers...] [LIBRARIES system libraries...])
# Makes the library velquarin_<layer> (slashes as underscores) from
# src/<layer>/ with the given sources (headers included, relative to that
# folder) and links it with the lower layers it uses.
function(velquarin_layer)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "SOURCES;USES;LIBRARIES")
  string(REPLACE "/" "_" target velquarin_${arg_NAME})
  add_library(${target} STATIC ${arg_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VELQUARIN_LAYER_TARGETS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(lower IN LISTS arg_USES)
    string(REPLACE "/" "_" lower_target velquarin_${lower})
    target_link_libraries(${target} PUBLIC ${lower_target})
  endforeach()
  target_link_libraries(${target} PUBLIC ${arg_LIBRARIES})

  # Every file of the folder and its subfolders, listed or not, is held to the
  # rule of the layer it belongs to.
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.inl)
  set(scanned "")
  foreach(file IN LISTS found)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${file})
    velquarin_layer_of(${relative} owner)
    if(owner STREQUAL arg_NAME)
      list(APPEND scanned ${file})
    endif()
  endforeach()
  set(LAYER ${arg_NAME})
  set(USES "${arg_USES}")
  set(FILES "${scanned}")
  include(${VELQUARIN_LAYER_CHECK})

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  string(REPLACE ";" "," uses_arg "${arg_USES}")
  string(REPLACE ";" "," files_arg "${scanned}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${arg_NAME} "-DUSES=${uses_arg}" "-DFILES=${files_arg}"
            -P ${VELQUARIN_LAYER_CHECK}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${scanned} ${VELQUARIN_LAYER_CHECK}
    COMMENT "Checking the includes of src/${arg_NAME}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
