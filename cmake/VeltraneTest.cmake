# veltrane_add_test(name SOURCES a.cpp ... LIBS lib ... [GUI | GUI_WM | WAYLAND | WAYLAND_SEAT])
# Declares a GoogleTest program and registers it with CTest. GUI tests carry
# the label "gui" so they can be run apart (ctest -L gui / -LE gui); Wayland
# tests are GUI tests that run under a compositor instead of an X server and
# carry the label "wayland" as well. WAYLAND_SEAT gives the compositor a
# pointer the test can drive (scripts/weston-test.sh --seat). GUI_WM runs a
# GUI test under a real window manager on its X server (label "openbox").
#
# Every test program runs in a session and process group of its own
# (setsid): a signal a broken test sends to its group (kill(0, ...)) ends that
# test and what it started, never ctest or the script that runs it.
function(veltrane_add_test name)
  cmake_parse_arguments(T "GUI;GUI_WM;WAYLAND;WAYLAND_SEAT" "" "SOURCES;LIBS" ${ARGN})
  set(wm "")
  if(T_GUI_WM)
    set(T_GUI ON)
    set(wm "--wm")
  endif()
  set(seat "")
  if(T_WAYLAND_SEAT)
    set(T_WAYLAND ON)
    set(seat "--seat")
  endif()
  if(T_WAYLAND)
    set(T_GUI ON)
  endif()
  add_executable(${name} ${T_SOURCES})
  # --wait: when setsid has to fork (its caller made it a group leader), it
  # still ends with the test's status.
  set(own_group setsid --wait)
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LIBS} veltrane_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} veltrane_test_main)
  endif()
  if(T_WAYLAND)
    # Every Wayland test gets a compositor of its own.
    add_test(NAME ${name} COMMAND ${own_group} ${CMAKE_SOURCE_DIR}/scripts/weston-test.sh ${seat} $<TARGET_FILE:${name}>)
  elseif(T_GUI)
    # Every GUI test gets an X server of its own.
    add_test(NAME ${name} COMMAND ${own_group} ${CMAKE_SOURCE_DIR}/scripts/xvfb-test.sh ${wm} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${own_group} $<TARGET_FILE:${name}>)
  endif()
  set(env "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1")
  if(T_WAYLAND)
    set_tests_properties(${name} PROPERTIES LABELS "gui;wayland" ENVIRONMENT "QT_QPA_PLATFORM=wayland;LIBGL_ALWAYS_SOFTWARE=1")
  elseif(T_GUI_WM)
    set_tests_properties(${name} PROPERTIES LABELS "gui;openbox" ENVIRONMENT "${env}")
  elseif(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui ENVIRONMENT "${env}")
  else()
    set_tests_properties(${name} PROPERTIES LABELS headless ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
  endif()
endfunction()
