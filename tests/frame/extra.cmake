# The start-up benchmark's baseline: a bare Qt Widgets window, linked with nothing else.
add_executable(barewindow ${CMAKE_CURRENT_LIST_DIR}/barewindow.cpp)
target_link_libraries(barewindow PRIVATE Qt6::Widgets)
add_dependencies(bench_startup barewindow)

# The layout check runs on the two screens the station is used on: 1366x768 and 1920x1080.
# Its windows get no frame, as a window under X has none when it first shows (the window
# manager frames it afterwards): a place is measured as the station chose it then.
if(TARGET tst_layout)
  foreach(size 1366x768 1920x1080)
    set(name tst_layout_${size})
    if(size STREQUAL "1366x768")
      set(name tst_layout)
    else()
      add_test(NAME ${name} COMMAND tst_layout)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/layout_screen_${size}.json;LC_ALL=C.UTF-8")
  endforeach()
endif()
# The one-program test starts the installed program itself.
add_dependencies(tst_oneprogram examstation)

# The keyboard and question cases again on a virtual display at each screen size.
es_desktop_entries(tst_examquestions 600 onADisplay:1366x768 onADisplay:1920x1080)
es_desktop_entries(tst_keyboardplace 600 onADisplay:1366x768 onADisplay:1920x1080)
es_desktop_entries(tst_input 300 keysTypedAheadOfAQuestionOnADisplay:1366x768
                   keysTypedAheadOfAQuestionOnADisplay:1920x1080 keysTimedByTheirStamp)
# Which window stands in front, and where, at each screen size.
es_desktop_entries(tst_ontop 600 onADisplay:1366x768 onADisplay:1920x1080)

# Limits for a loaded machine: measured with two busy processes per core beside the whole suite
# (scripts/test-loaded.sh), each at least twice the time taken there.
set_tests_properties(tst_examquestions tst_keyboardplace tst_startup tst_frontreport PROPERTIES TIMEOUT 600)
