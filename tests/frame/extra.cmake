# The start-up benchmark's baseline: a bare Qt Widgets window, linked with nothing else.
add_executable(barewindow ${CMAKE_CURRENT_LIST_DIR}/barewindow.cpp)
target_link_libraries(barewindow PRIVATE Qt6::Widgets)
add_dependencies(bench_startup barewindow)

# The layout check runs on the two screens the station is used on: 1366x768 (the default of
# every test) and 1920x1080.
if(TARGET tst_layout)
  add_test(NAME tst_layout_1920x1080 COMMAND tst_layout)
  set_tests_properties(tst_layout_1920x1080 PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/../common/screen_1920x1080.json;LC_ALL=C.UTF-8")
endif()
