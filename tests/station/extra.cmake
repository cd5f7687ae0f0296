# The desktop road: the installed station on a virtual screen under a window manager, driven
# with xdotool as an operator drives it (tests/station/desktop_road.py).
add_test(NAME tst_desktop
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/station/desktop_road.py ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(tst_desktop PROPERTIES TIMEOUT 900 ENVIRONMENT "LC_ALL=C.UTF-8")
