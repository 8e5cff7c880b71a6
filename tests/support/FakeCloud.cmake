# The loopback HTTP(S) server of the network tests and the fake cloud service
# on it, with the programs made of them. No GoogleTest here: run.sh builds the
# fake cloud service as its demo service without the tests.
set(support ${CMAKE_CURRENT_LIST_DIR})

# Temporary folders and child processes.
add_library(corvane_test_base STATIC ${support}/TemporaryDirectory.cpp ${support}/ChildProcess.cpp)
target_include_directories(corvane_test_base PUBLIC ${PROJECT_SOURCE_DIR})

# The loopback HTTP(S) server, with what the tests start beside it: a
# tinyproxy of their own and a certificate made at test time.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(corvane_test_http_server STATIC
  ${support}/HttpTestServer.cpp ${support}/TestCertificate.cpp ${support}/TinyproxyInstance.cpp)
target_link_libraries(corvane_test_http_server PUBLIC corvane_test_base PkgConfig::CPPHTTPLIB Threads::Threads)

# The same server as a small program, for demos and benchmarks.
add_executable(corvane_test_http_server_program ${support}/HttpTestServerMain.cpp)
target_link_libraries(corvane_test_http_server_program PRIVATE corvane_test_http_server)
set_target_properties(corvane_test_http_server_program PROPERTIES
  OUTPUT_NAME corvane-test-http-server RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

# The fake cloud service on the loopback server: the one imitation of the
# service, for the cloud client's tests and (as a program) for people.
add_library(corvane_test_fake_cloud STATIC
  ${support}/FakeCloudData.cpp ${support}/FakeCloudService.cpp ${support}/FakeMedia.cpp)
target_link_libraries(corvane_test_fake_cloud PUBLIC corvane_test_http_server PkgConfig::TINYXML2)

# A program folder's user configuration pointed at a service.
add_library(corvane_program_configuration STATIC ${support}/ProgramConfiguration.cpp)
target_link_libraries(corvane_program_configuration PUBLIC corvane_test_base quenna_framework)

add_executable(corvane_fake_cloud_program ${support}/FakeCloudMain.cpp)
target_link_libraries(corvane_fake_cloud_program PRIVATE corvane_test_fake_cloud corvane_program_configuration)
set_target_properties(corvane_fake_cloud_program PROPERTIES
  OUTPUT_NAME corvane-fake-cloud RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

foreach(fixture corvane_test_base corvane_test_http_server corvane_test_http_server_program
                corvane_test_fake_cloud corvane_program_configuration corvane_fake_cloud_program)
  corvane_test_code(${fixture})
endforeach()
