# The paste test on its own X server is also its own selection owner (Xlib). An owner that
# never answers keeps each paste waiting Qt's five seconds: the kinds of box run side by side,
# each in a test of its own (the same program, ES_XPASTE_KIND).
target_link_libraries(tst_xpaste PRIVATE PkgConfig::X11LIBS)
set_tests_properties(tst_xpaste PROPERTIES TIMEOUT 600
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ES_XPASTE_KIND=RichTextBox")
foreach(_kind QTextEdit QPlainTextEdit QLineEdit QComboBox)
  add_test(NAME tst_xpaste_${_kind} COMMAND tst_xpaste)
  set_tests_properties(tst_xpaste_${_kind} PROPERTIES TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ES_XPASTE_KIND=${_kind}")
endforeach()
# The lists over every shape of zhu: two minutes on a loaded machine.
set_tests_properties(tst_rownumbers PROPERTIES TIMEOUT 600)
