# Checks the project includes of one layer's files: LAYER is the folder under
# src/, USES the layers below it that it may include, FILES the files to scan
# (lists separated by ';' when included, by ',' when run with cmake -P).
# Fails with one line per wrong include.
cmake_policy(SET CMP0057 NEW)  # IN_LIST, also when run with cmake -P
include(${CMAKE_CURRENT_LIST_DIR}/LayerList.cmake)
string(REPLACE "," ";" uses "${USES}")
string(REPLACE "," ";" files "${FILES}")
set(wrong "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    velquarin_layer_of("${included}" folder)
    if(folder STREQUAL "" OR folder STREQUAL LAYER OR folder IN_LIST uses)
      continue()  # a file beside it, src/result.h, its own layer or one below
    endif()
    string(APPEND wrong "\n  ${file} includes \"${included}\"")
  endforeach()
endforeach()
if(wrong)
  if(uses)
    string(REPLACE ";" "/, src/" allowed "${uses}")
    set(allowed "src/${allowed}/ and src/result.h")
  else()
    set(allowed "src/result.h")
  endif()
  message(FATAL_ERROR "src/${LAYER}/ may include only its own headers and ${allowed}:${wrong}")
endif()
