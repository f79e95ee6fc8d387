# The include check reaches every file of a layer, however deep: a scratch
# project with the program's layer rules is configured twice, once with a
# right include in a layer's sub-subfolder (it must configure) and once with a
# wrong one there (it must stop, naming the file and the include).
# Run as: cmake -DLAYERS=<cmake/Layers.cmake> -DSCRATCH=<folder> -P check_subfolders.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/CMakeLists.txt "cmake_minimum_required(VERSION 3.20)
project(layer_scratch CXX)
include(${LAYERS})
add_subdirectory(src/geometry)
add_subdirectory(src/services)
")
file(WRITE ${SCRATCH}/src/geometry/CMakeLists.txt "velquarin_layer(NAME geometry SOURCES low.cpp)\n")
file(WRITE ${SCRATCH}/src/geometry/low.cpp "#include \"result.h\"\n")
file(WRITE ${SCRATCH}/src/services/CMakeLists.txt "velquarin_layer(NAME services SOURCES high.cpp USES geometry)\n")
file(WRITE ${SCRATCH}/src/services/high.cpp "#include \"geometry/deep/er/below.h\"\n")
set(deep ${SCRATCH}/src/geometry/deep/er/below.h)

function(configure out_result out_output)
  file(REMOVE_RECURSE ${SCRATCH}/build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SCRATCH} -B ${SCRATCH}/build
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(WRITE ${deep} "#pragma once\n#include \"geometry/low.h\"\n")
configure(result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a right include in a subfolder was refused:\n${output}")
endif()

file(WRITE ${deep} "#pragma once\n#include \"services/high.h\"\n")
configure(result output)
if(result EQUAL 0)
  message(FATAL_ERROR "a wrong include in src/geometry/deep/er/ was let through:\n${output}")
endif()
if(NOT output MATCHES "deep/er/below.h includes \"services/high.h\"")
  message(FATAL_ERROR "the check did not name the file and its include:\n${output}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
