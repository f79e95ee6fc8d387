# The layers of the program, one library each, and the rule between them: a
# layer includes only its own headers, the layers it names as below it, and
# src/result.h. Every file in a layer's folder is scanned for its project
# includes when cmake runs and again whenever the file changes, so a wrong
# include stops the configure step and the build.

set(VELQUARIN_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLayerIncludes.cmake)

# velquarin_layer(NAME layer SOURCES files... [USES lower layers...] [LIBRARIES system libraries...])
# Makes the library velquarin_<layer> from src/<layer>/ with the given sources
# (headers included) and links it with the lower layers it uses.
function(velquarin_layer)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "SOURCES;USES;LIBRARIES")
  set(target velquarin_${arg_NAME})
  add_library(${target} STATIC ${arg_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VELQUARIN_LAYER_TARGETS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(lower IN LISTS arg_USES)
    target_link_libraries(${target} PUBLIC velquarin_${lower})
  endforeach()
  target_link_libraries(${target} PUBLIC ${arg_LIBRARIES})

  # Every file of the folder, listed or not, is held to the rule.
  file(GLOB scanned CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.inl)
  set(LAYER ${arg_NAME})
  set(USES "${arg_USES}")
  set(FILES "${scanned}")
  include(${VELQUARIN_LAYER_CHECK})

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}_includes.stamp)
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
