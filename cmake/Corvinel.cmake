# Shared build rules: warnings, sanitizers, and one helper per kind of target.

set(CORVINEL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wno-unused-parameter -Werror)
# g++ 12 reports false positives in inlined std::string code at -O2/-O3.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CORVINEL_WARNINGS -Wno-error=restrict -Wno-error=stringop-overflow
       -Wno-error=array-bounds)
endif()

if(CORVINEL_SANITIZE AND CORVINEL_TSAN)
  message(FATAL_ERROR "CORVINEL_TSAN and CORVINEL_SANITIZE exclude each other: one build each")
endif()

if(CORVINEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer: the tests of the code that runs threads (scripts/tsan.sh).
if(CORVINEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(CORVINEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# corvinel_gui_pch(<target> [HEADERS...]): the Qt headers nearly every file of a GUI target
# includes (and the headers given) parsed once for the target rather than once per file, when the
# target has files enough to gain from it. The files still include what they use: clang-tidy reads
# them without the precompiled header (scripts/tidy.sh). ccache needs
# CCACHE_SLOPPINESS=pch_defines,time_macros to cache the files that use it (scripts/test.sh).
function(corvinel_gui_pch target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 3)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QApplication> <QWidget> <QPainter> <QImage> <QObject> <QString> <QVariant>
    <functional> <memory> <string> <vector> ${ARGN})
endfunction()

# corvinel_gui_test_main(): the target gui_test_main, the main of every GUI test program, built
# once for all of them.
function(corvinel_gui_test_main)
  if(TARGET gui_test_main)
    return()
  endif()
  add_library(gui_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp)
  target_compile_options(gui_test_main PRIVATE ${CORVINEL_WARNINGS})
  target_link_libraries(gui_test_main PUBLIC Qt6::Widgets GTest::gtest)
endfunction()

# corvinel_library(NAME <name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Creates the static library corvinel_<name>; the project root is the include root.
# GUI: the library uses Qt (AUTOMOC on, Qt6::Widgets linked).
function(corvinel_library)
  cmake_parse_arguments(A "GUI" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(corvinel_${A_NAME} STATIC ${A_SOURCES})
  if(A_GUI)
    set_target_properties(corvinel_${A_NAME} PROPERTIES AUTOMOC ON)
    target_link_libraries(corvinel_${A_NAME} PUBLIC Qt6::Widgets)
    corvinel_gui_pch(corvinel_${A_NAME})
  endif()
  target_include_directories(corvinel_${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(corvinel_${A_NAME} PRIVATE ${CORVINEL_WARNINGS})
  target_link_libraries(corvinel_${A_NAME} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# corvinel_tests(NAME <name> [GUI] [WEB] [LABEL <folder>] [TIMEOUT <seconds>] SOURCES ... DEPS ...
#                [ENVIRONMENT VAR=value ...])
# One GoogleTest executable per folder, labelled with the folder's name. GUI tests get a main that
# makes a QApplication and run offscreen. WEB tests (GUI ones that run Qt WebEngine) run without
# the engine's sandbox, which refuses to start as root offscreen; the product keeps it.
function(corvinel_tests)
  cmake_parse_arguments(A "GUI;WEB" "NAME;LABEL;TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT CORVINEL_TESTS)
    return()
  endif()
  set(target test_${A_NAME})
  set(web "")
  if(A_WEB)
    set(A_GUI TRUE)
    list(APPEND A_SOURCES ${CORVINEL_WEB_SANITIZER_HOOKS})
    set(web ENVIRONMENT_MODIFICATION "QTWEBENGINE_DISABLE_SANDBOX=set:1")
  endif()
  if(A_GUI)
    corvinel_gui_test_main()
    add_executable(${target} ${A_SOURCES})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE gui_test_main Qt6::Widgets GTest::gtest GTest::gmock)
    corvinel_gui_pch(${target} <gtest/gtest.h> <gmock/gmock.h>)
    set(environment QT_QPA_PLATFORM=offscreen ${CORVINEL_TEST_ENVIRONMENT})
  else()
    add_executable(${target} ${A_SOURCES})
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    set(environment ${CORVINEL_TEST_ENVIRONMENT})
  endif()
  list(APPEND environment ${A_ENVIRONMENT})
  # One ENVIRONMENT value: its semicolons escaped once for each list expansion of the discovery
  # scripts (configure, discovery call, set_tests_properties), or the second variable is lost.
  string(REPLACE ";" "\\\\\\\\\\\\\;" environment "${environment}")
  target_compile_options(${target} PRIVATE ${CORVINEL_WARNINGS})
  # Under the sanitizers the test programs' own files are drivers, built without optimising: most
  # of the build's time went to optimising them, while the code under test keeps its -O1.
  if(CORVINEL_SANITIZE OR CORVINEL_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_compile_definitions(${target} PRIVATE
    CORVINEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVINEL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  # One label, the folder's name (ctest -L core); the test program's name when it is the folder's.
  # (A list of labels would not survive the discovery script.)
  set(label ${A_NAME})
  if(A_LABEL)
    set(label ${A_LABEL})
  endif()
  # TIMEOUT (seconds, per test): where a stall, not only a hang, is a failure.
  set(timeout "")
  if(A_TIMEOUT)
    set(timeout TIMEOUT ${A_TIMEOUT})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${target}
    PROPERTIES LABELS "${label}" ENVIRONMENT "${environment}" ${web} ${timeout}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# corvinel_fuzzer(NAME <name> SOURCES ... DEPS ...): built only with CORVINEL_FUZZ (clang).
# Its seed corpus is fuzz/corpus/<name> beside the sources (none when that folder is missing);
# every fuzzer joins the target "fuzzers" and the list build/fuzzers.txt that scripts/fuzz.sh
# runs.
function(corvinel_fuzzer)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT CORVINEL_FUZZ)
    return()
  endif()
  add_executable(fuzz_${A_NAME} ${A_SOURCES})
  target_compile_options(fuzz_${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${A_NAME} PRIVATE ${A_DEPS})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers fuzz_${A_NAME})
  set_property(GLOBAL APPEND PROPERTY CORVINEL_FUZZER_LINES
    "$<TARGET_FILE:fuzz_${A_NAME}> ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${A_NAME}")
endfunction()

# corvinel_fuzzers(DEPS ...): one fuzzer per fuzz/fuzz_<name>.cpp of the calling folder.
function(corvinel_fuzzers)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
  foreach(f IN LISTS sources)
    get_filename_component(n ${f} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" n ${n})
    corvinel_fuzzer(NAME ${n} SOURCES ${f} DEPS ${A_DEPS})
  endforeach()
endfunction()

# Writes build/fuzzers.txt: one line per fuzzer, its program and its seed corpus folder.
function(corvinel_fuzzer_list)
  get_property(lines GLOBAL PROPERTY CORVINEL_FUZZER_LINES)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${text}\n")
endfunction()

# corvinel_help_test(TARGET <program> LABEL <label> TEXTS ...): the program answers --help and -h
# with its usage (exit 0) naming every text given (its options, the addresses the demo passes).
function(corvinel_help_test)
  cmake_parse_arguments(A "" "TARGET;LABEL" "TEXTS" ${ARGN})
  if(NOT CORVINEL_TESTS)
    return()
  endif()
  add_test(NAME ${A_LABEL}.${A_TARGET}_help
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/help_test.sh $<TARGET_FILE:${A_TARGET}>
            ${A_TARGET} ${A_TEXTS})
  set_tests_properties(${A_LABEL}.${A_TARGET}_help PROPERTIES LABELS ${A_LABEL} TIMEOUT 60
    ENVIRONMENT "${CORVINEL_TEST_ENVIRONMENT}")
endfunction()

# corvinel_layer_list(): writes build/layers.txt for scripts/check-layers.sh, one line per target
# with sources, tab-separated:
#   library <target> <source dir> <sources> <corvinel_* targets it links, directly or not>
#   program <target> <source dir> <sources>
# (lists ;-separated). Libraries are the corvinel_* library targets; programs are the executables
# (tests, tools, benchmarks, fuzzers), whose files the check leaves alone.
function(corvinel_layer_list)
  corvinel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(text "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    if(NOT sources)
      set(sources "")
    endif()
    if(type STREQUAL "EXECUTABLE")
      string(APPEND text "program\t${t}\t${dir}\t${sources}\t\n")
    elseif(t MATCHES "^corvinel_" AND type MATCHES "LIBRARY$")
      set(deps "")
      corvinel_link_closure(${t} deps)
      list(REMOVE_ITEM deps ${t})
      list(SORT deps)
      string(APPEND text "library\t${t}\t${dir}\t${sources}\t${deps}\n")
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")
endfunction()

# corvinel_collect_targets(<dir> <out>): the targets defined in dir and the folders below it.
function(corvinel_collect_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    corvinel_collect_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvinel_link_closure(<target> <var>): adds to var every corvinel_* target that target links,
# public or private, directly or through another (names inside generator expressions such as
# $<LINK_ONLY:...> count).
function(corvinel_link_closure target var)
  set(seen ${${var}})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(items ${target} ${property})
    if(NOT items)
      continue()
    endif()
    foreach(item IN LISTS items)
      string(REGEX MATCHALL "corvinel_[A-Za-z0-9_]+" names "${item}")
      foreach(name IN LISTS names)
        if(TARGET ${name} AND NOT name IN_LIST seen)
          list(APPEND seen ${name})
          corvinel_link_closure(${name} seen)
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${var} ${seen} PARENT_SCOPE)
endfunction()
