# plakaru-make.exe, a console program with the static runtime and a manifest that asks for the
# caller's own rights, on the Windows platform. The Windows adapter answers the command's console
# port, so it is linked after the command.
add_library(plakaru_make_win32 STATIC ${CMAKE_CURRENT_LIST_DIR}/win32_command_platform.cpp)
target_link_libraries(plakaru_make_win32
  PUBLIC plakaru_make_command plakaru_backend_win32
  PRIVATE ole32)

# A make command with the given compiled-in site.
function(plakaru_add_make_command target site_host generator_home output_dir)
  add_executable(${target} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_win32_main.cpp
                           ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plakaru-make.rc)
  # The manifest is read by the resource compiler through the .rc file.
  set_property(SOURCE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plakaru-make.rc APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plakaru-make.manifest)
  target_link_libraries(${target} PRIVATE plakaru_make_win32 plakaru_gbk shell32)
  target_compile_definitions(${target} PRIVATE
    "PLAKARU_VERSION=\"${PROJECT_VERSION}\""
    "PLAKARU_SITE_HOST=\"${site_host}\""
    "PLAKARU_GENERATOR_HOME=\"${generator_home}\"")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${output_dir})
endfunction()

plakaru_add_make_command(plakaru-make "${PLAKARU_SITE_HOST}" "${PLAKARU_GENERATOR_HOME}" ${PROJECT_BINARY_DIR}/src)
