# Every layer of the program, as its folder under src/, and the function that
# tells which layer a file or an included header belongs to (shared by the
# configure step and the include check run at build time).
set(VELQUARIN_LAYERS
  geometry on_demand services
  design/model design/optics design/drawing design/outputs
  platform screens design designer
  app)

# velquarin_layer_of(PATH OUT): PATH relative to src/; OUT is the deepest
# layer whose folder holds it, or empty for a file outside every layer.
function(velquarin_layer_of path out)
  set(best "")
  string(LENGTH "" best_length)
  foreach(layer IN LISTS VELQUARIN_LAYERS)
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${layer}/" AND length GREATER best_length)
      set(best ${layer})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
