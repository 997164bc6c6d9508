# `NAME --version` prints "NAME x.y.z", the project's version, and ends with status 0 before any
# window, site or the browser engine starts: it runs here with no display to connect to, where
# starting the windows would end the program with an error.
#   cmake -DPROGRAM=<path> -DNAME=<plakaru|plakaru-make|plakaru-demo-site> -DVERSION=<x.y.z> -P version_answer.cmake
set(ENV{DISPLAY} "")
set(ENV{WAYLAND_DISPLAY} "")
set(ENV{QT_QPA_PLATFORM} "xcb")
execute_process(COMMAND ${PROGRAM} --version RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 30)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${NAME} --version ended with ${status}: ${err}")
endif()
if(NOT out STREQUAL "${NAME} ${VERSION}\n")
  message(FATAL_ERROR "${NAME} --version printed [${out}], expected [${NAME} ${VERSION}]")
endif()
