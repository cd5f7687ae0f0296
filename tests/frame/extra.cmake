# The start-up benchmark's baseline: a bare Qt Widgets window, linked with nothing else.
add_executable(barewindow ${CMAKE_CURRENT_LIST_DIR}/barewindow.cpp)
target_link_libraries(barewindow PRIVATE Qt6::Widgets)
add_dependencies(bench_startup barewindow)
