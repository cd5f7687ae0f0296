# The quick-search pane's test reads a printed report's barcode back with zxing-cpp when it is installed.
if(TARGET ZXing::ZXing AND TARGET tst_kuaisu)
  target_link_libraries(tst_kuaisu PRIVATE ZXing::ZXing)
  target_compile_definitions(tst_kuaisu PRIVATE ES_HAVE_ZXING)
endif()
# The sort's wait window drawn under a window manager.
es_desktop_entries(tst_manage 300 longSortSaysWhyFirstOnADisplay)
