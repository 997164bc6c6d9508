# Tests of the demo site. Called at the end of the top level, when plakaru_add_test exists.
function(plakaru_demo_site_tests)
  set(dir ${PROJECT_SOURCE_DIR}/demo-site/tests)
  find_package(Qt6 REQUIRED COMPONENTS Gui Network Test)

  add_executable(demo_site_test
    ${dir}/test_main.cpp
    ${dir}/http_client.cpp
    ${dir}/site_http_test.cpp
    ${dir}/picture_test.cpp)
  target_link_libraries(demo_site_test PRIVATE plakaru_demo_site_lib plakaru_gbk Qt6::Network Qt6::Test GTest::gtest)
  target_compile_definitions(demo_site_test PRIVATE
    PLAKARU_DEMO_SITE_EXE="$<TARGET_FILE:plakaru-demo-site>")
  add_dependencies(demo_site_test plakaru-demo-site)
  set_target_properties(demo_site_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/demo-site/tests)
  plakaru_add_test(demo_site_test QT)
endfunction()
