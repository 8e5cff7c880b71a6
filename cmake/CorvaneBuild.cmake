# Compiler settings shared by every target, and the helpers that declare the
# deliverables and their tests. There is no global include folder: each
# library declares its own (target_include_directories) and passes it on to
# whatever links it.

add_compile_options(-Wall -Wextra -Wformat=2)

if(CORVANE_SANITIZE AND CORVANE_TSAN)
  message(FATAL_ERROR "CORVANE_SANITIZE and CORVANE_TSAN cannot be combined")
endif()
if(CORVANE_SANITIZE)
  # g++ leaves float-cast-overflow out of "undefined"; figures from the service reach such casts.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(CORVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Sanitizer builds look for faults, not speed. Outside Debug, the product is
# compiled at -O1, where the sanitizers stay precise, and the tests' own code
# at -Og; both keep line tables (-g1), which is what the sanitizers' reports
# show. This halves the product's compile time and cuts the tests' by about
# five, which is most of what CI spends.
if(CORVANE_SANITIZE OR CORVANE_TSAN)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-O1;-g1>")
  set(CORVANE_TEST_CODE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-Og;-g1>")
else()
  set(CORVANE_TEST_CODE_OPTIONS "")
endif()

# A library of one layer, to which each folder of the layer adds its sources
# with target_sources. Headers are included from the top of the tree
# ("framework/object/ComPtr.h"), which is the folder the library declares.
#   corvane_add_library(<target> [LINK <libraries the layer may use>])
function(corvane_add_library target)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_library(${target} STATIC)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
endfunction()

# A deliverable library: its export source is compiled once, into an object
# library that two forms share. The static form is what the tests link (so
# they reach internal classes and read the live-object count); the shared
# library is the deliverable itself, in which only the <Library>_CreateInstance
# export is visible.
#
#   corvane_add_deliverable(<target> OUTPUT_NAME <name> EXPORTS <source>
#                           LINK <static libraries> [LINK_SHARED <deliverables>])
function(corvane_add_deliverable target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;EXPORTS" "LINK;LINK_SHARED" ${ARGN})
  add_library(${target}_exports OBJECT ${ARG_EXPORTS})
  target_link_libraries(${target}_exports PUBLIC ${ARG_LINK})

  add_library(${target}_static STATIC)
  target_link_libraries(${target}_static PUBLIC ${target}_exports)
  foreach(dependency IN LISTS ARG_LINK_SHARED)
    target_link_libraries(${target}_static PUBLIC ${dependency}_static)
  endforeach()

  add_library(${target} SHARED)
  # The layers' static libraries go before the shared deliverables on the
  # link line: the linker (--as-needed, Debian's default) keeps a shared
  # library only when what comes before it needs its symbols.
  target_link_libraries(${target} PRIVATE ${target}_exports ${ARG_LINK} ${ARG_LINK_SHARED})
  # What the program includes to call the deliverable: its interfaces.
  target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
  # Standard-library templates instantiated in our code keep default
  # visibility despite -fvisibility=hidden: the version script exports the
  # factory function alone.
  target_link_options(${target} PRIVATE -Wl,--no-undefined
                      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/Exports.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/Exports.map)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
endfunction()

# Code that only the tests run (test executables and their fixtures).
function(corvane_test_code target)
  target_compile_options(${target} PRIVATE ${CORVANE_TEST_CODE_OPTIONS})
endfunction()

# What every test process gets in its environment. In a ThreadSanitizer
# build each process (a test, or a program a test starts) writes its reports
# to a file of its own in <build>/tsan-reports (report.<pid>), where
# scripts/tsan.sh counts them.
set(CORVANE_TSAN_OPTIONS "suppressions=${PROJECT_SOURCE_DIR}/tests/support/QtThreadSanitizerSuppressions.txt")
if(CORVANE_TSAN)
  set(CORVANE_TSAN_REPORTS "${PROJECT_BINARY_DIR}/tsan-reports")
  file(MAKE_DIRECTORY "${CORVANE_TSAN_REPORTS}")
  string(APPEND CORVANE_TSAN_OPTIONS " log_path=${CORVANE_TSAN_REPORTS}/report")
endif()
set(CORVANE_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen"
  "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "CORVANE_PROGRAM_DIR=${CORVANE_PROGRAM_DIR}"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.txt"
  "TSAN_OPTIONS=${CORVANE_TSAN_OPTIONS}")

# A GoogleTest executable run by CTest as one test.
#   corvane_add_test(<name> SOURCES <files> LINK <libraries> [QT] [GUI] [TIMEOUT <s>]
#                    [UNPRIVILEGED <test>...])
# QT gives the test a QCoreApplication, GUI a QApplication (offscreen);
# the sanitizers skip Qt's and the system libraries' own leaks and races;
# without either the test links no Qt at all. Every test executable fails
# when a test leaves framework objects alive.
# UNPRIVILEGED names tests (Suite.Name) that need permissions to bind them:
# they skip themselves as root, so a second CTest entry runs just them as an
# unprivileged user when CTest runs as root (tests/support/run_unprivileged.sh).
# PARTS <suffix>=<GoogleTest filter>... runs what each filter names as a CTest
# entry of its own (<name>_<suffix>) and the rest as <name>: long suites share
# the cores of a parallel CTest run.
function(corvane_add_test name)
  cmake_parse_arguments(ARG "QT;GUI" "TIMEOUT" "SOURCES;LINK;UNPRIVILEGED;PARTS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  corvane_test_code(${name})
  if(ARG_GUI)
    set(test_main corvane_gui_test_main)
  elseif(ARG_QT)
    set(test_main corvane_qt_test_main)
  else()
    set(test_main corvane_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${test_main} ${ARG_LINK} GTest::gtest GTest::gmock)
  # Every test source includes GoogleTest: one precompiled header serves all
  # test executables. It needs the same code model everywhere, and Qt asks
  # for -fPIC.
  target_compile_options(${name} PRIVATE -fPIC)
  get_property(pch_owner GLOBAL PROPERTY CORVANE_TEST_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector> <functional>)
    set_property(GLOBAL PROPERTY CORVANE_TEST_PCH_OWNER ${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(CORVANE_TSAN)
    # ThreadSanitizer runs the code several times slower.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
  endif()
  set(parts "")
  foreach(part IN LISTS ARG_PARTS)
    string(REPLACE "=" ";" part "${part}")
    list(GET part 0 suffix)
    list(GET part 1 filter)
    add_test(NAME ${name}_${suffix} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}_${suffix} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${CORVANE_TEST_ENVIRONMENT}")
    list(APPEND parts "${filter}")
  endforeach()
  if(parts)
    list(JOIN parts ":" rest)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${rest})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${CORVANE_TEST_ENVIRONMENT}")
  if(ARG_UNPRIVILEGED)
    list(JOIN ARG_UNPRIVILEGED ":" filter)
    add_test(NAME ${name}_unprivileged
      COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run_unprivileged.sh $<TARGET_FILE:${name}> --gtest_filter=${filter})
    set_tests_properties(${name}_unprivileged PROPERTIES TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77
      ENVIRONMENT "${CORVANE_TEST_ENVIRONMENT}")
  endif()
endfunction()
