# The page driver on Qt WebEngine, with its in-page script (shared with the Windows driver)
# embedded as a Qt resource.
find_package(Qt6 REQUIRED COMPONENTS Core WebEngineCore WebEngineWidgets)

add_library(plakaru_backend_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/page_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_script.cpp)
target_link_libraries(plakaru_backend_qt
  PUBLIC plakaru_platform Qt6::WebEngineWidgets
  PRIVATE Qt6::WebEngineCore plakaru_gbk)
qt_add_resources(plakaru_backend_qt plakaru_page_driver_script
  PREFIX /plakaru
  BASE ${CMAKE_CURRENT_LIST_DIR}/..
  FILES ${CMAKE_CURRENT_LIST_DIR}/../page_driver.js)
