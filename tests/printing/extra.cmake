# The barcode tests (tst_code39 of model/, tst_reportprint) read printed barcodes back with
# zxing-cpp when it is installed.
if(TARGET ZXing::ZXing)
  foreach(t tst_code39 tst_reportprint)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE ZXing::ZXing)
      target_compile_definitions(${t} PRIVATE ES_HAVE_ZXING)
    endif()
  endforeach()
endif()

# Printing whole pages of stills: two minutes on a loaded machine.
set_tests_properties(tst_reportprint PROPERTIES TIMEOUT 600)
