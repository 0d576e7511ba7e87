# The floors of the house and the arrows between them: the one list that
# the layer check (layercheck.cmake) and the include-cycle check derive
# everything from. Every pair of floors not joined by an arrow, directly or
# through the headers of the floor an arrow points to, is forbidden.
#
# For each floor: its library target, one of its sources (whose build flags
# the probes use; none for a floor of headers only), a header of its own,
# the floors its headers show (`uses`, linked PUBLIC) and those only its
# sources see (`inside`, linked PRIVATE). The folder of each floor is its
# target's source folder.
# floor(name target source header uses inside): "-" for none; uses and
# inside are lists of floor names separated by blanks.
function(floor name target source header uses inside)
  set(floors ${floors} ${name} PARENT_SCOPE)
  set(${name}_target ${target} PARENT_SCOPE)
  set(${name}_header ${header} PARENT_SCOPE)
  foreach(field source uses inside)
    set(value "${${field}}")
    if(value STREQUAL "-")
      set(value "")
    endif()
    separate_arguments(value UNIX_COMMAND "${value}")
    set(${name}_${field} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

set(floors)
#     name       target               source                      header                   uses                               inside
floor(core       fw_core              framework/core/archive.cpp  core/document.h          -                                  -)
floor(styles     fw_styles            -                           styles/windowstyles.h    -                                  -)
floor(scene      veltrane_scene       scene/sphere.cpp            scene/veltranedoc.h      core                               -)
floor(render     veltrane_render      render/scenedrawing.cpp     render/renderservice.h   scene                              -)
floor(resources  veltrane_resources   resources/resources.cpp     resources/resource.h     core                               styles)
floor(ui         fw_ui                framework/ui/documents/view.cpp  ui/documents/view.h  core                     styles)
floor(view       veltrane_view        view/veltraneview.cpp       view/veltraneview.h      "ui scene"                         "render dialogs resources")
floor(dialogs    veltrane_dialogs     dialogs/spherepropdlg.cpp   dialogs/spherepropdlg.h  ui                                 resources)
floor(app        veltrane_app         app/veltrane.cpp            app/veltrane.h           "view dialogs ui scene resources"  -)
floor(tools      veltrane_scene_tool  tools/scenejson.cpp         tools/scenejson.h        scene                              render)

# Floors that build with no display and no GL: their headers bring no GL in
# and their targets link none of it.
set(floors_without_gl core scene)

# The rooms of the framework's window floor: the folders of framework/ui, each
# one concern, and the rooms each includes (its arrows, pointing down). The
# room test (rooms.py) checks that every file lies in a room, that no folder
# holds more than `room_most_files`, that the arrows make no loop and that
# every include between rooms follows them.
# room(floor name uses): uses a list of room names separated by blanks, "-" for none.
function(room floor name uses)
  set(${floor}_rooms ${${floor}_rooms} ${name} PARENT_SCOPE)
  if(uses STREQUAL "-")
    set(uses "")
  endif()
  separate_arguments(uses UNIX_COMMAND "${uses}")
  set(${floor}_room_${name} "${uses}" PARENT_SCOPE)
endfunction()

set(room_most_files 20)
set(ui_rooms)
#    floor  room         uses
room(ui     application  "desktop windows documents dialogs")
room(ui     desktop      "windows documents dialogs commands")
room(ui     windows      "documents commands dialogs")
room(ui     documents    commands)
room(ui     commands     -)
room(ui     dialogs      controls)
room(ui     controls     -)

# Floors that show their users a folder of public headers alone (the folder
# their include root holds, inside the floor's own) and keep the rest of
# their headers to themselves: no public header of theirs brings GL in, and
# no other floor reaches the rest.
set(floors_with_public_headers render)
set(render_public_folder public)
# Floors whose own files include no GL header: they draw through the public
# headers of render.
set(floors_drawing_through_render view)
