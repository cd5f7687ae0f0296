# Fuzz targets: tests/fuzz/fuzz_<reader>.cpp, each a libFuzzer entry into one reader of files
# that an operator or another program can put into the station folder. Seeds:
# tests/fuzz/corpus/<reader>/; kept findings (inputs that once broke the reader):
# tests/fuzz/findings/<reader>/.
#
# Every build makes each target as a plain program with our own main (replay.cpp) and a test
# fuzz_<reader> that feeds it every seed and every kept finding once, so a target that stops
# linking or a finding that comes back fails the test run. The fuzzing build (clang with
# -DES_FUZZ=ON, which scripts/fuzz.sh makes in build-fuzz/) links libFuzzer's main instead.
#
# A target links the lowest layer its reader needs, and a reader of a higher layer has its
# own sources compiled in, so that a target builds without the whole program; a target not
# named here links everything.
foreach(reader rtf ini layout templateindex jetsql phraselibrary dib barcode)
  set(ES_FUZZ_LAYER_${reader} model)
endforeach()
foreach(reader picklist rulers capturescheme oldtemplates users reportowner journal dbrows storedpage
               numbering examfolder)
  set(ES_FUZZ_LAYER_${reader} model)
endforeach()
set(ES_FUZZ_SOURCES_picklist records/phraselist.cpp)
set(ES_FUZZ_SOURCES_rulers images/editor/rulers.cpp)
set(ES_FUZZ_SOURCES_capturescheme capture/capturescheme.cpp)
set(ES_FUZZ_SOURCES_oldtemplates templates/oldtemplates.cpp)
set(ES_FUZZ_SOURCES_users frame/users/userstore.cpp)
# The tool box lays its buttons out with the shared controls' reading order.
set(ES_FUZZ_LAYER_toolbox widgets)
set(ES_FUZZ_SOURCES_toolbox frame/tools/w_tools.cpp frame/mainwindow/extprogram.cpp)
set(ES_FUZZ_SOURCES_reportowner printing/reportowner.cpp)
set(ES_FUZZ_SOURCES_journal report/examsave.cpp report/examnumber.cpp)
# A number already held by an unfinished save is never given again: numbering asks the save.
set(ES_FUZZ_SOURCES_numbering report/examnumber.cpp report/examsave.cpp)
set(ES_FUZZ_SOURCES_examfolder capture/cliprecorder.cpp images/precapture.cpp)
set(ES_FUZZ_SOURCES_barcode cases/quicksearch.cpp)
set(ES_FUZZ_SOURCES_templateindex templates/templatetree.cpp)
set(ES_FUZZ_LAYER_symbols templates)
set(ES_FUZZ_LAYER_avirepair model)
file(GLOB ES_FUZZERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
add_custom_target(fuzzers)
foreach(src ${ES_FUZZERS})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" reader ${name})
  set(layer es_core)
  if(DEFINED ES_FUZZ_LAYER_${reader})
    set(layer es_${ES_FUZZ_LAYER_${reader}})
  endif()
  set(own)
  foreach(f ${ES_FUZZ_SOURCES_${reader}})
    list(APPEND own ${PROJECT_SOURCE_DIR}/src/${f})
  endforeach()
  add_executable(${name} ${src} ${own} ${CMAKE_CURRENT_LIST_DIR}/fuzzsupport.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzzsupport.h)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_BINARY_DIR}/src/layers/frame)
  # The harness makes a QApplication and scripts the dialog seam, even for readers of the
  # widget-free layers.
  target_link_libraries(${name} PRIVATE ${layer} es_platform_widgets)
  add_dependencies(fuzzers ${name})
  if(ES_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/replay.cpp)
    add_test(NAME ${name}
      COMMAND ${name} ${CMAKE_CURRENT_LIST_DIR}/corpus/${reader} ${CMAKE_CURRENT_LIST_DIR}/findings/${reader})
    set_tests_properties(${name} PROPERTIES LABELS fuzz
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 120)
  endif()
endforeach()
