# The RTF reader's fuzz target (libFuzzer needs clang). Its corpus, rtf_corpus/, is also
# replayed by tst_rtf with every compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(fuzz_rtfreader
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtfreader.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/rtf/rtfreader.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/rtf/rtfwriter.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/rtf/rtfcharset.cpp)
  target_include_directories(fuzz_rtfreader PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(fuzz_rtfreader PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_rtfreader PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_rtfreader PRIVATE Qt6::Gui Qt6::Core5Compat)
endif()
