# What both MinGW-w64 toolchains share: Debian's cross compilers of the posix thread model (so
# std::thread and std::mutex work) for PLAKARU_MINGW_TRIPLE, and its sysroot as the only place
# to find libraries and headers.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PLAKARU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLAKARU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLAKARU_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PLAKARU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
