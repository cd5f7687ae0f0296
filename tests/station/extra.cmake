# The desktop road: the installed station on a virtual screen under a window manager, driven
# with xdotool as an operator drives it (tests/station/desktop_road.py), on the two screens the
# station is used on: 1366x768 and 1920x1080. Each takes two minutes on a quiet machine, and 14
# (1366x768) and 22 minutes (1920x1080) beside two busy processes per core.
add_test(NAME tst_desktop
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/station/desktop_road.py ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(tst_desktop PROPERTIES TIMEOUT 2400 ENVIRONMENT "LC_ALL=C.UTF-8")
add_test(NAME tst_desktop_1920x1080
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/station/desktop_road.py ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(tst_desktop_1920x1080 PROPERTIES TIMEOUT 3000 ENVIRONMENT "LC_ALL=C.UTF-8;ES_ROAD_SCREEN=1920x1080")
