# veltrane_include_root(target scope name folder)
# Gives a target an include root of its own: a folder in the build tree that
# holds nothing but `name`, a link to the target's source folder. Its users
# write "name/header.h" (as "core/archive.h", "scene/veltranedoc.h") and reach
# this target's headers and no others: a layer can include only what its
# targets link, so the build keeps the layers (tests/layers checks it).
function(veltrane_include_root target scope name folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
