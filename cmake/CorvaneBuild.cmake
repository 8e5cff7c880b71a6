# Compiler settings shared by every target, and the helpers that declare the
# deliverables and their tests.

add_compile_options(-Wall -Wextra -Wformat=2)
include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)

if(CORVANE_SANITIZE AND CORVANE_TSAN)
  message(FATAL_ERROR "CORVANE_SANITIZE and CORVANE_TSAN cannot be combined")
endif()
if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CORVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# A deliverable library is built twice from the same sources: a static form
# that the tests link (so they reach internal classes and read the live-object
# count), and the shared library itself. Only the <Library>_CreateInstance
# export is visible in the shared form.
#
#   corvane_add_deliverable(<target> OUTPUT_NAME <name> EXPORTS <source>
#                           LINK <static libraries> [LINK_SHARED <deliverables>])
function(corvane_add_deliverable target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;EXPORTS" "LINK;LINK_SHARED" ${ARGN})
  add_library(${target}_static STATIC ${ARG_EXPORTS})
  target_link_libraries(${target}_static PUBLIC ${ARG_LINK})
  foreach(dependency IN LISTS ARG_LINK_SHARED)
    target_link_libraries(${target}_static PUBLIC ${dependency}_static)
  endforeach()
  add_library(${target} SHARED ${ARG_EXPORTS})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} ${ARG_LINK_SHARED})
  # Standard-library templates instantiated in our code keep default
  # visibility despite -fvisibility=hidden: the version script exports the
  # factory function alone.
  target_link_options(${target} PRIVATE -Wl,--no-undefined
                      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/Exports.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/Exports.map)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
endfunction()

# A GoogleTest executable run by CTest as one test.
#   corvane_add_test(<name> SOURCES <files> LINK <libraries> [QT] [GUI])
# QT gives the test a QCoreApplication, GUI a QApplication (offscreen);
# the sanitizers skip Qt's and the system libraries' own leaks and races;
# without either the test links no Qt at all. Every test executable fails
# when a test leaves framework objects alive.
function(corvane_add_test name)
  cmake_parse_arguments(ARG "QT;GUI" "TIMEOUT" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(test_main corvane_gui_test_main)
  elseif(ARG_QT)
    set(test_main corvane_qt_test_main)
  else()
    set(test_main corvane_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${test_main} ${ARG_LINK} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};CORVANE_PROGRAM_DIR=${CORVANE_PROGRAM_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/QtLeakSuppressions.txt;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/QtThreadSanitizerSuppressions.txt")
endfunction()
