# The hosted browser control with its sealed OLE container, and the page driver that runs the
# driver script in the page it shows.
add_library(plakaru_win32_browser STATIC
  ${CMAKE_CURRENT_LIST_DIR}/browser_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ole_site.cpp)
target_link_libraries(plakaru_win32_browser PUBLIC plakaru_platform PRIVATE ole32 oleaut32 uuid)
