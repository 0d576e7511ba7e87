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
set(floors core styles scene render resources ui view dialogs app tools)

set(core_target fw_core)
set(core_source framework/core/archive.cpp)
set(core_header core/document.h)
set(core_uses)
set(core_inside)

set(styles_target fw_styles)
set(styles_source)
set(styles_header styles/windowstyles.h)
set(styles_uses)
set(styles_inside)

set(scene_target veltrane_scene)
set(scene_source scene/sphere.cpp)
set(scene_header scene/veltranedoc.h)
set(scene_uses core)
set(scene_inside)

set(render_target veltrane_render)
set(render_source render/scenedrawing.cpp)
set(render_header render/framerenderer.h)
set(render_uses scene)
set(render_inside)

set(resources_target veltrane_resources)
set(resources_source resources/resources.cpp)
set(resources_header resources/resource.h)
set(resources_uses core)
set(resources_inside styles)

set(ui_target fw_ui)
set(ui_source framework/ui/view.cpp)
set(ui_header ui/view.h)
set(ui_uses core)
set(ui_inside styles)

set(view_target veltrane_view)
set(view_source view/veltraneview.cpp)
set(view_header view/veltraneview.h)
set(view_uses ui scene)
set(view_inside render dialogs resources)

set(dialogs_target veltrane_dialogs)
set(dialogs_source dialogs/spherepropdlg.cpp)
set(dialogs_header dialogs/spherepropdlg.h)
set(dialogs_uses ui)
set(dialogs_inside resources)

set(app_target veltrane_app)
set(app_source app/veltrane.cpp)
set(app_header app/veltrane.h)
set(app_uses view dialogs ui scene resources)
set(app_inside)

set(tools_target veltrane_scene_tool)
set(tools_source tools/scenejson.cpp)
set(tools_header tools/scenejson.h)
set(tools_uses scene)
set(tools_inside render)

# Floors that build with no display and no GL: their headers bring no GL in
# and their targets link none of it.
set(floors_without_gl core scene)
