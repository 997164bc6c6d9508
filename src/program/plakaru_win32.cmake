# The composition root and the program on Windows.
add_library(plakaru_program STATIC ${CMAKE_CURRENT_LIST_DIR}/win32_program.cpp ${CMAKE_CURRENT_LIST_DIR}/feature_handlers.cpp)
target_link_libraries(plakaru_program
  PUBLIC plakaru_platform
  PRIVATE plakaru_app plakaru_catalogue plakaru_picture plakaru_gallery plakaru_backend_win32
          plakaru_skin_resources ole32 shell32 uuid)

# A program over the composition root with the given compiled-in settings: a GUI program (no
# console), one file with the static runtime, and a manifest asking for common controls 6 and
# per-monitor DPI awareness. Output: <build>/src/<target>.exe, or `output_dir` when given.
function(plakaru_add_windows_program target site_host generator_home output_dir)
  add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/src/program/plakaru_win32_main.cpp
                                 ${PROJECT_SOURCE_DIR}/src/program/plakaru.rc)
  target_link_libraries(${target} PRIVATE plakaru_program plakaru_gbk)
  target_compile_definitions(${target} PRIVATE
    "PLAKARU_SITE_HOST=\"${site_host}\""
    "PLAKARU_GENERATOR_HOME=\"${generator_home}\"")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${output_dir})
  # The manifest and the icon are read by the resource compiler through the .rc file.
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/program/plakaru.rc APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/src/program/plakaru.manifest ${PROJECT_SOURCE_DIR}/resources/icons/plakaru.ico)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/program/plakaru.rc APPEND PROPERTY INCLUDE_DIRECTORIES
               ${PROJECT_SOURCE_DIR}/resources/icons)
endfunction()

# Where the scripts look for it: build/<preset>/src/plakaru.exe.
plakaru_add_windows_program(plakaru "${PLAKARU_SITE_HOST}" "${PLAKARU_GENERATOR_HOME}" ${PROJECT_BINARY_DIR}/src)
