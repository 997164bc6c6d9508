# The browser engine's part of the Qt backend, on Qt WebEngine: plakaru_backend_qt_web, linked
# in by tests and plakaru-make, and plakaru_web_engine, the same as a plugin the program opens
# once its loading window is on screen (plakaru_backend_qt's WebEnginePlugin), so that the
# program's executable maps none of the engine's libraries before its first window.
find_package(Qt6 REQUIRED COMPONENTS WebEngineCore WebEngineWidgets Quick)

# Where the plugin lies: the program's plugin folder (src/CMakeLists.txt).
set(PLAKARU_WEB_ENGINE_FOLDER "${PLAKARU_PLUGIN_FOLDER}")
set(PLAKARU_WEB_ENGINE_PLUGIN_FILE "plakaru-web-engine.so")
target_compile_definitions(plakaru_backend_qt PRIVATE
  "PLAKARU_WEB_ENGINE_FOLDER=\"${PLAKARU_WEB_ENGINE_FOLDER}\""
  "PLAKARU_WEB_ENGINE_PLUGIN_FILE=\"${PLAKARU_WEB_ENGINE_PLUGIN_FILE}\"")

add_library(plakaru_backend_qt_web STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sealed_browser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browser_cookies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hidden_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linked_web_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_form_linked.cpp)
target_link_libraries(plakaru_backend_qt_web PUBLIC plakaru_backend_qt Qt6::WebEngineWidgets
  PRIVATE Qt6::WebEngineCore Qt6::Quick)

# The page driver, with its in-page script embedded as a Qt resource.
include(${CMAKE_CURRENT_LIST_DIR}/page_driver.cmake)

add_library(plakaru_web_engine MODULE ${CMAKE_CURRENT_LIST_DIR}/web_engine_plugin_entry.cpp)
target_link_libraries(plakaru_web_engine PRIVATE plakaru_backend_qt_web)
get_filename_component(plakaru_web_engine_dir "${PROJECT_BINARY_DIR}/src/${PLAKARU_WEB_ENGINE_FOLDER}" ABSOLUTE)
set_target_properties(plakaru_web_engine PROPERTIES
  AUTOMOC ON
  OUTPUT_NAME plakaru-web-engine
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${plakaru_web_engine_dir})
