# The layers, proved by the compiler. The floors and their arrows are listed
# once, in floors.cmake. For each floor, a one-line translation unit that
# includes a header of every floor it must not reach is compiled with exactly
# the flags the build uses for one of that floor's own sources: it must fail
# because the header is not found. One that includes a header of a floor it
# may reach must compile. A floor that shows only a folder of public headers
# must bring no GL in through them and keep the rest out of every other
# floor's reach, and the floors that draw through it name no GL header
# themselves. Then each floor's target must link exactly the floors its
# arrows name and export its own include root alone.
#
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DLINKS_DIR=<links> -D<floor>_folder=<folder>... \
#         -P layercheck.cmake
#
# The flags come from the build's compile_commands.json, so the check holds
# in every configuration that builds the program (Debug, the sanitizer and
# fuzzing builds).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/floors.cmake)

# What a floor's headers bring along: the floors they use, and theirs in turn.
function(shown_floors floor out)
  set(found)
  foreach(used ${${floor}_uses})
    shown_floors(${used} below)
    list(APPEND found ${used} ${below})
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# What a floor's own sources may include: the floors it links, public or
# private, and what their headers bring along; every other floor is forbidden.
# The floors with sources are probed.
set(layers)
foreach(floor ${floors})
  set(reach)
  foreach(used ${${floor}_uses} ${${floor}_inside})
    shown_floors(${used} below)
    list(APPEND reach ${used} ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set(${floor}_allowed)
  set(${floor}_forbidden)
  foreach(other ${floors})
    if(other IN_LIST reach)
      list(APPEND ${floor}_allowed ${${other}_header})
    elseif(NOT other STREQUAL floor)
      list(APPEND ${floor}_forbidden ${${other}_header})
    endif()
  endforeach()
  if(${floor}_source)
    list(APPEND layers ${floor})
  endif()
endforeach()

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

# A floor with public headers (floors.cmake): every floor that reaches it
# finds its public headers, which together bring no GL in, and none of the
# headers it keeps to itself, those of its folder outside the public one.
set(glMacros GL_VERSION_1_1 GLU_VERSION_1_1 EGL_VERSION_1_0 GL_GLEXT_PROTOTYPES)
foreach(floor ${floors_with_public_headers})
  string(REGEX REPLACE "/.*" "" root "${${floor}_header}")
  set(folder "${${floor}_folder}")
  file(GLOB public RELATIVE "${folder}/${${floor}_public_folder}" "${folder}/${${floor}_public_folder}/*.h")
  file(GLOB own RELATIVE "${folder}" "${folder}/*.h")
  math(EXPR checked "${checked} + 1")
  if(NOT public OR NOT own)
    message(SEND_ERROR "layers: ${floor} shows no public headers in ${folder}/${${floor}_public_folder} or keeps none in ${folder}")
    math(EXPR failures "${failures} + 1")
  endif()
  foreach(layer ${layers})
    if(layer STREQUAL floor OR NOT "${${floor}_header}" IN_LIST ${layer}_allowed)
      continue()
    endif()
    set(text "")
    foreach(header ${public})
      string(APPEND text "#include \"${root}/${header}\"\n")
    endforeach()
    foreach(macro ${glMacros})
      string(APPEND text "#ifdef ${macro}\n#error ${macro}\n#endif\n")
    endforeach()
    set(probe "${WORK_DIR}/${layer}_${floor}_public_without_gl.cpp")
    file(WRITE "${probe}" "${text}")
    execute_process(COMMAND ${base_${layer}} -fsyntax-only "${probe}" WORKING_DIRECTORY "${${layer}_directory}"
                    RESULT_VARIABLE status ERROR_VARIABLE err)
    math(EXPR checked "${checked} + 1")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "layers: ${layer} cannot include ${floor}'s public headers without GL:\n${err}")
      math(EXPR failures "${failures} + 1")
    endif()
    foreach(header ${own})
      string(MAKE_C_IDENTIFIER "${layer}_${floor}_own_${header}" name)
      set(probe "${WORK_DIR}/${name}.cpp")
      file(WRITE "${probe}" "#include \"${root}/${header}\"\n")
      execute_process(COMMAND ${base_${layer}} -fsyntax-only "${probe}" WORKING_DIRECTORY "${${layer}_directory}"
                      RESULT_VARIABLE status ERROR_VARIABLE err)
      math(EXPR checked "${checked} + 1")
      string(REPLACE "." "\\." pattern "${root}/${header}")
      if(status EQUAL 0)
        message(SEND_ERROR "layers: ${layer} reaches ${root}/${header}, which ${floor} keeps to itself")
        math(EXPR failures "${failures} + 1")
      elseif(NOT err MATCHES "${pattern}: No such file or directory|'${pattern}' file not found")
        message(SEND_ERROR "layers: ${layer} with ${root}/${header} failed, but not because it is out of reach:\n${err}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

# The floors that draw through render name no GL header in their own files.
foreach(floor ${floors_drawing_through_render})
  file(GLOB files "${${floor}_folder}/*.h" "${${floor}_folder}/*.cpp")
  foreach(path ${files})
    file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*(include[ \t]*[<\"](GL|GLES[0-9]*|EGL|KHR)/|define[ \t]+GL_GLEXT_PROTOTYPES)")
    math(EXPR checked "${checked} + 1")
    if(lines)
      message(SEND_ERROR "layers: ${path} names GL itself (${lines}); ${floor} draws through render's public headers")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

# Core and scene build with no GL: none of their headers brings GL in.
foreach(floor ${floors_without_gl})
  set(probe "${WORK_DIR}/${floor}_without_gl.cpp")
  file(WRITE "${probe}" "#include \"${${floor}_header}\"\n#ifdef GL_VERSION_1_1\n#error GL\n#endif\n")
  execute_process(COMMAND ${base_${floor}} -fsyntax-only "${probe}" WORKING_DIRECTORY "${${floor}_directory}"
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  math(EXPR checked "${checked} + 1")
  if(NOT status EQUAL 0)
    message(SEND_ERROR "layers: the ${floor}'s headers bring GL in:\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# What each floor's target links (LINKS_DIR/<floor>.txt, written by the
# build): of the floors, exactly those it uses and those inside it; for the
# floors without GL, no GL, Qt Gui or Widgets either. And what it exports to
# its users' include paths (<floor>.roots.txt): its own include root only, a
# folder that holds nothing but the link to the floor's folder.
foreach(floor ${floors})
  set(target ${${floor}_target})
  string(REGEX REPLACE "/.*" "" name "${${floor}_header}")
  set(root "${BUILD_DIR}/include/${target}")
  file(READ "${LINKS_DIR}/${floor}.roots.txt" exported)
  string(STRIP "${exported}" exported)
  file(GLOB held RELATIVE "${root}" "${root}/*")
  math(EXPR checked "${checked} + 1")
  if(NOT "${exported}" STREQUAL "${root}" OR NOT "${held}" STREQUAL "${name}" OR NOT IS_SYMLINK "${root}/${name}")
    message(SEND_ERROR "layers: ${target} must export its include root ${root} alone, holding only the link "
                       "${name}; it exports [${exported}], the root holds [${held}]")
    math(EXPR failures "${failures} + 1")
  endif()

  file(READ "${LINKS_DIR}/${floor}.txt" links)
  string(STRIP "${links}" links)
  set(linked)
  foreach(other ${floors})
    if(${other}_target IN_LIST links)
      list(APPEND linked ${other})
    endif()
  endforeach()
  set(declared ${${floor}_uses} ${${floor}_inside})
  list(SORT linked)
  list(SORT declared)
  math(EXPR checked "${checked} + 1")
  if(NOT "${linked}" STREQUAL "${declared}")
    message(SEND_ERROR "layers: ${${floor}_target} links the floors [${linked}], its arrows are [${declared}]")
    math(EXPR failures "${failures} + 1")
  endif()
  if(floor IN_LIST floors_without_gl)
    math(EXPR checked "${checked} + 1")
    if(links MATCHES "GL|GLU|EGL|Gui|Widgets")
      message(SEND_ERROR "layers: the ${floor} links more than Qt Core and the floors below it: ${links}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()

# The scene's one door: only scene/ writes a sphere's values, the list of
# spheres, the camera or the pick. First the types prove it, on every floor
# that uses the scene: each write below, compiled with that floor's flags,
# must fail because what it writes is read only, while the reads beside it
# compile. Then no product source outside scene/ casts the readonliness away
# or makes a sphere of its own.
set(door_reads [=[
#include "scene/veltranedoc.h"
double probe(CVeltraneDoc& d) {
    const CSphere* s = d.m_sphereList.GetHead();
    return s->m_x + s->m_red + s->m_radius + d.m_rotX + d.m_transZ + d.m_rotSpeed + d.m_bAxisY + d.m_nSpheres +
           d.GetCamera().transX + double(s->GetRect().left) + s->m_winX();
}
]=])
set(door_writes
  "d.m_sphereList.GetHead()->m_red = 1.0"
  "d.m_sphereList.GetHead()->m_x += 1.0"
  "(*d.m_sphereList.begin())->m_radius = 2.0"
  "d.m_sphereList.AddTail(nullptr)"
  "d.m_sphereList.RemoveHead()"
  "d.m_rotX = 1.0f"
  "d.m_transZ -= 1.0f"
  "d.m_bAxisY = 0"
  "d.m_nSpheres = 1"
  "d.GetCamera().rotY = 1.0f"
  "d.ShownPlaces().projWinY = 1.0")
set(readOnly "read-only|discards qualifiers|assignment of member|cannot assign|no matching function|is const|not marked const")
foreach(layer view tools render)
  string(MAKE_C_IDENTIFIER "door_${layer}_reads" name)
  file(WRITE "${WORK_DIR}/${name}.cpp" "${door_reads}")
  execute_process(COMMAND ${base_${layer}} -fsyntax-only "${WORK_DIR}/${name}.cpp"
                  WORKING_DIRECTORY "${${layer}_directory}" RESULT_VARIABLE status ERROR_VARIABLE err)
  math(EXPR checked "${checked} + 1")
  if(NOT status EQUAL 0)
    message(SEND_ERROR "layers: ${layer} cannot read the scene's spheres and camera:\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
  set(index 0)
  foreach(write ${door_writes})
    math(EXPR index "${index} + 1")
    set(probe "${WORK_DIR}/door_${layer}_write${index}.cpp")
    file(WRITE "${probe}" "#include \"scene/veltranedoc.h\"\nvoid probe(CVeltraneDoc& d) { ${write}; }\n")
    execute_process(COMMAND ${base_${layer}} -fsyntax-only "${probe}" WORKING_DIRECTORY "${${layer}_directory}"
                    RESULT_VARIABLE status ERROR_VARIABLE err)
    math(EXPR checked "${checked} + 1")
    if(status EQUAL 0)
      message(SEND_ERROR "layers: ${layer} can write past the document: `${write}` compiles")
      math(EXPR failures "${failures} + 1")
    elseif(NOT err MATCHES "${readOnly}")
      message(SEND_ERROR "layers: `${write}` failed in ${layer}, but not because it is read only:\n${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

# No product source outside scene/ takes the readonliness off a sphere, the
# document, its list or its camera, makes a sphere, or assigns another
# object's camera value by the names the document and the view read them
# under (the view's own are read only, which its compile proves).
get_filename_component(source_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(product_folders app dialogs framework render resources tools view)
set(door_breaches
  "const_cast<[^>]*(CSphere|CShape|CVeltraneDoc|TypedPtrList|Camera|SphereValues)"
  "reinterpret_cast<[^>]*(CSphere|CShape|CVeltraneDoc|TypedPtrList|Camera)"
  "\\([ ]*(CSphere|CShape|CVeltraneDoc)[ ]*[*&][ ]*\\)"
  "new[ ]+CSphere[ ]*[({]"
  "(\\.|->)m_(rotX|rotY|rotZ|bAxisY|transX|transY|transZ|transSpeed|rotSpeed|nSpheres|sphereList|projWinY)[ ]*([-+*/]?=[^=]|\\+\\+|--)")
foreach(folder ${product_folders})
  file(GLOB_RECURSE sources "${source_root}/${folder}/*.cpp" "${source_root}/${folder}/*.h")
  foreach(source ${sources})
    foreach(breach ${door_breaches})
      file(STRINGS "${source}" hits REGEX "${breach}")
      math(EXPR checked "${checked} + 1")
      if(hits)
        file(RELATIVE_PATH shown "${source_root}" "${source}")
        message(SEND_ERROR "layers: ${shown} writes past the scene's door: ${hits}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "layers: ${failures} of ${checked} checks failed")
endif()
message(STATUS "layers: ${checked} checks, every layer reaches only what it may")
