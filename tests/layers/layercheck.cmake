# The layers, proved by the compiler. For each lower layer, a one-line
# translation unit that includes a header of a layer above it (or beside it,
# where it must not reach) is compiled with exactly the flags the build uses
# for one of that layer's own sources: it must fail because the header is not
# found. One that includes a header the layer may use must compile.
#
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -P layercheck.cmake
#
# The flags come from the build's compile_commands.json, so the check holds
# in every configuration that builds the program (Debug, the sanitizer and
# fuzzing builds).
cmake_minimum_required(VERSION 3.25)

# layer: one of its sources | headers it must not reach | headers it may use
set(layers core scene render ui resources)
set(core_source framework/core/archive.cpp)
set(core_forbidden ui/view.h scene/veltranedoc.h resources/resource.h view/veltraneview.h
    dialogs/spherepropdlg.h app/veltrane.h scenejson.h styles/windowstyles.h)
set(core_allowed core/document.h)
set(scene_source scene/sphere.cpp)
set(scene_forbidden ui/view.h view/veltraneview.h dialogs/spherepropdlg.h app/veltrane.h styles/windowstyles.h
    render/scenedrawing.h render/framerenderer.h)
set(scene_allowed core/document.h)
set(render_source render/scenedrawing.cpp)
set(render_forbidden ui/view.h view/veltraneview.h dialogs/spherepropdlg.h app/veltrane.h resources/resource.h
    styles/windowstyles.h scenejson.h)
set(render_allowed scene/veltranedoc.h core/document.h)
set(ui_source framework/ui/view.cpp)
set(ui_forbidden scene/veltranedoc.h view/veltraneview.h dialogs/spherepropdlg.h app/veltrane.h resources/resource.h
    render/framerenderer.h)
set(ui_allowed core/document.h styles/windowstyles.h)
set(resources_source resources/resources.cpp)
set(resources_forbidden ui/view.h scene/veltranedoc.h view/veltraneview.h dialogs/spherepropdlg.h app/veltrane.h
    render/framerenderer.h)
set(resources_allowed core/resourcetypes.h styles/windowstyles.h)

if(NOT EXISTS "${BUILD_DIR}/compile_commands.json")
  message(FATAL_ERROR "layers: no ${BUILD_DIR}/compile_commands.json (configure with CMAKE_EXPORT_COMPILE_COMMANDS)")
endif()
file(READ "${BUILD_DIR}/compile_commands.json" commands)
string(JSON entries LENGTH "${commands}")
math(EXPR last "${entries} - 1")

# The compile command of each layer's chosen source, as a list of arguments.
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  foreach(layer ${layers})
    if(file MATCHES "/${${layer}_source}$")
      string(JSON command GET "${commands}" ${i} command)
      string(JSON directory GET "${commands}" ${i} directory)
      separate_arguments(arguments UNIX_COMMAND "${command}")
      set(${layer}_arguments "${arguments}")
      set(${layer}_directory "${directory}")
      set(${layer}_file "${file}")
    endif()
  endforeach()
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures 0)
set(checked 0)
foreach(layer ${layers})
  if(NOT DEFINED ${layer}_arguments)
    message(FATAL_ERROR "layers: the build compiles no ${${layer}_source}")
  endif()
  # The same command with the probe for the source, checking syntax only and
  # writing nothing.
  set(base)
  set(skip FALSE)
  foreach(argument ${${layer}_arguments})
    if(skip)
      set(skip FALSE)
    elseif(argument MATCHES "^-(o|MF|MT|MQ)$")
      set(skip TRUE)
    elseif(argument MATCHES "^-(c|MD|MMD)$" OR argument STREQUAL "${${layer}_file}"
           OR argument MATCHES "/${${layer}_source}$")
    else()
      list(APPEND base "${argument}")
    endif()
  endforeach()

  set(base_${layer} ${base})
  foreach(kind forbidden allowed)
    foreach(header ${${layer}_${kind}})
      string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
      set(probe "${WORK_DIR}/${name}.cpp")
      file(WRITE "${probe}" "#include \"${header}\"\n")
      execute_process(COMMAND ${base} -fsyntax-only "${probe}"
                      WORKING_DIRECTORY "${${layer}_directory}"
                      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
      math(EXPR checked "${checked} + 1")
      # The compiler's words for this header itself not found (gcc, clang),
      # not for some header it includes in turn.
      string(REPLACE "." "\\." pattern "${header}")
      set(notFound "${pattern}: No such file or directory|'${pattern}' file not found")
      if(kind STREQUAL "forbidden")
        # It must fail, and for the right reason: the header is out of reach.
        if(status EQUAL 0)
          message(SEND_ERROR "layers: ${layer} reaches ${header}: its build flags find a header it must not use")
          math(EXPR failures "${failures} + 1")
        elseif(NOT err MATCHES "${notFound}")
          message(SEND_ERROR "layers: ${layer} with ${header} failed, but not because the header is out of reach:\n${err}")
          math(EXPR failures "${failures} + 1")
        endif()
      elseif(NOT status EQUAL 0)
        message(SEND_ERROR "layers: ${layer} cannot include ${header}, which it may use:\n${err}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

# The scene builds with no GL: none of its headers brings GL in, and its
# target links none.
if(DEFINED scene_arguments)
  set(probe "${WORK_DIR}/scene_without_gl.cpp")
  file(WRITE "${probe}" "#include \"scene/veltranedoc.h\"\n#ifdef GL_VERSION_1_1\n#error GL\n#endif\n")
  execute_process(COMMAND ${base_scene} -fsyntax-only "${probe}" WORKING_DIRECTORY "${scene_directory}"
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  math(EXPR checked "${checked} + 1")
  if(NOT status EQUAL 0)
    message(SEND_ERROR "layers: the scene's headers bring GL in:\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endif()
if(DEFINED SCENE_LINKS)
  file(READ "${SCENE_LINKS}" links)
  math(EXPR checked "${checked} + 1")
  if(links MATCHES "GL|GLU|EGL|Gui|Widgets")
    message(SEND_ERROR "layers: the scene links more than the core: ${links}")
    math(EXPR failures "${failures} + 1")
  endif()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "layers: ${failures} of ${checked} checks failed")
endif()
message(STATUS "layers: ${checked} checks, every layer reaches only what it may")
