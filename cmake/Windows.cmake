# The Windows build (cross-compiled with MinGW-w64): one file per program, GoogleTest from the
# sources Debian ships, and tests run under the 64-bit Wine.

# Static C and C++ runtime (and threads), so each program is one file with no DLL beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
# Wide-character Windows calls take UTF-16; our own calls say W or A explicitly anyway.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The build tool that turns the program's own texts into GBK literals runs on the build machine,
# so it is built there with the host compiler.
include(ExternalProject)
set(PLAKARU_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(plakaru_host_tools
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host-tools
  BINARY_DIR ${PLAKARU_HOST_TOOLS_DIR}
  CMAKE_ARGS -DPLAKARU_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${PLAKARU_HOST_TOOLS_DIR}/gbk_texts ${PLAKARU_HOST_TOOLS_DIR}/embed_bytes ${PLAKARU_HOST_TOOLS_DIR}/skin_pack)
set(PLAKARU_GBK_TEXTS_COMMAND ${PLAKARU_HOST_TOOLS_DIR}/gbk_texts)
set(PLAKARU_GBK_TEXTS_DEPENDS plakaru_host_tools)

# Tests run under the 64-bit Wine with a prefix inside the build folder, made on first use.
# The 32-bit build is compiled and linked but cannot run on our kernels.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PLAKARU_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/console)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${PLAKARU_WINE_PREFIX})
  set(PLAKARU_RUN_WINDOWS_TESTS ON)
  # Programs with windows: their own prefix, one at a time, each on a virtual display.
  set(PLAKARU_WINE_GUI_PREFIX ${CMAKE_BINARY_DIR}/wine/gui)
else()
  set(PLAKARU_RUN_WINDOWS_TESTS OFF)
endif()

# GoogleTest from the sources of Debian's googletest package, built with the cross compiler.
if(BUILD_TESTING)
  set(PLAKARU_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # It names its targets GTest::gtest, GTest::gmock and so on, as the installed package does.
  add_subdirectory(${PLAKARU_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# Registers `name`: runs `program` (and `args`) under Wine on a virtual display, in the GUI prefix.
function(plakaru_add_wine_gui_test name program)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-gui-run.sh ${PLAKARU_WINE_GUI_PREFIX} ${program} ${ARGN})
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_gui_prefix)
endfunction()
