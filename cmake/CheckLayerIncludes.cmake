# Checks the project includes of one layer's files: LAYER is the folder under
# src/, USES the layers below it that it may include, FILES the files to scan
# (lists separated by ';' when included, by ',' when run with cmake -P), KNOWN
# the wrong includes that are still waiting for their seam.
# Fails with one line per wrong include.
cmake_policy(SET CMP0057 NEW)  # IN_LIST, also when run with cmake -P
string(REPLACE "," ";" uses "${USES}")
string(REPLACE "," ";" files "${FILES}")
string(REPLACE "," ";" known "${KNOWN}")
set(known_layers geometry services platform screens design app)
set(wrong "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    if(NOT included MATCHES "^([A-Za-z0-9_]+)/")
      continue()  # a file beside it, or src/result.h
    endif()
    set(folder ${CMAKE_MATCH_1})
    if(folder STREQUAL LAYER OR NOT folder IN_LIST known_layers OR folder IN_LIST uses OR included IN_LIST known)
      continue()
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
