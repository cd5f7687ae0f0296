# The quick-search pane's test reads a printed report's barcode back with zxing-cpp when it is installed.
if(TARGET ZXing::ZXing AND TARGET tst_kuaisu)
  target_link_libraries(tst_kuaisu PRIVATE ZXing::ZXing)
  target_compile_definitions(tst_kuaisu PRIVATE ES_HAVE_ZXING)
endif()
