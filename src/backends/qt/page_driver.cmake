# The page driver on Qt WebEngine, with its in-page script (shared with the Windows driver, a
# port of its own in src/platform/) embedded as a Qt resource.
target_sources(plakaru_backend_qt_web PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/page_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_script.cpp)
qt_add_resources(plakaru_backend_qt_web plakaru_page_driver_script
  PREFIX /plakaru
  BASE ${PROJECT_SOURCE_DIR}/src/platform
  FILES ${PROJECT_SOURCE_DIR}/src/platform/page_driver.js)
