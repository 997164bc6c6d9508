# The hosted browser control with its sealed OLE container, and the page driver that runs the
# shared driver script in the page the control shows.
target_sources(plakaru_backend_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/browser_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/focus_refusal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ole_site.cpp)
target_link_libraries(plakaru_backend_win32 PUBLIC plakaru_platform PRIVATE plakaru_web ole32 oleaut32 uuid urlmon advapi32)

# The header-only JSON library from Debian's package, seen through a folder that holds only it
# (the system's other headers are not for the cross compiler).
find_path(PLAKARU_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT PLAKARU_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
endif()
set(json_include ${CMAKE_CURRENT_BINARY_DIR}/json_include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${PLAKARU_NLOHMANN_JSON_DIR}/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(plakaru_json INTERFACE)
target_include_directories(plakaru_json SYSTEM INTERFACE ${json_include})

# The driver script, embedded as bytes by the build machine's embed_bytes.
set(page_driver_script ${PROJECT_SOURCE_DIR}/src/platform/page_driver.js)
set(embedded_script ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_page_driver_script.cpp)
add_custom_command(
  OUTPUT ${embedded_script}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${PLAKARU_HOST_TOOLS_DIR}/embed_bytes ${page_driver_script} ${embedded_script}
          plakaru::platform::win32 EmbeddedPageDriverScript
  DEPENDS ${PLAKARU_HOST_TOOLS_DIR}/embed_bytes plakaru_host_tools ${page_driver_script}
  COMMENT "Embedding the page driver script")

target_sources(plakaru_backend_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/win32_page_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_call.cpp
  ${embedded_script})
target_link_libraries(plakaru_backend_win32
  PUBLIC plakaru_platform
  PRIVATE plakaru_gbk plakaru_json ole32 oleaut32 uuid)

# Hidden browsers that live in no window, for the maker of many pictures, and one-shot timers.
target_sources(plakaru_backend_win32 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/win32_hidden_pages.cpp)
target_link_libraries(plakaru_backend_win32
  PUBLIC plakaru_platform
  PRIVATE plakaru_gbk)
