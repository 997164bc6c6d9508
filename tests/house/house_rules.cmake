# Run as a script: cmake -DPROJECT_DIR=<project> -P house_rules.cmake. Fails with one line per breach.
#
# 1. The core (app, web, catalogue, picture, maker, gallery, make, serve) and the headers it builds
#    on (the ports in platform/ and the text types) include nothing but the C++ standard library
#    and each other: no Qt, curl or operating-system header, nothing under backends/. Curl and POSIX headers
#    are on the compiler's default include path, so only this check keeps them out.
# 2. The program never switches the browser engine's sandbox off; only the scripts and the test
#    set-up do, and only for root. It may read the variables that do, to tell a user running it
#    as root how to run it.

cmake_minimum_required(VERSION 3.25)
set(SOURCE_DIR ${PROJECT_DIR}/src)

set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

# Folders of src/ whose headers the core may include: the core itself, the text types, and the
# ports (the headers directly in platform/; the adapters live in backends/).
set(core_folders app web catalogue picture maker gallery make serve)
set(allowed_project_pattern "^(app|web|catalogue|picture|maker|gallery|make|serve|text|platform)/[^/]+\\.h$")
# Toolkit-free libraries the core may use: the JSON library (header-only, no platform in it).
set(allowed_library_headers nlohmann/json.hpp)

set(core_files)
foreach(folder IN LISTS core_folders ITEMS text platform)
  file(GLOB found ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND core_files ${found})
endforeach()
# The ports are headers and the page driver's script; their code lives in the adapters.
file(GLOB port_code ${SOURCE_DIR}/platform/*.cpp)
foreach(path IN LISTS port_code)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
  list(APPEND early_breaches "${name}: code in platform/, which holds only the ports")
endforeach()
list(LENGTH core_files count)
if(count LESS 20)
  message(FATAL_ERROR "found only ${count} core sources under ${SOURCE_DIR}: wrong folder?")
endif()

set(breaches ${early_breaches})
foreach(path IN LISTS core_files)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
  file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*(include|import)")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      list(FIND standard_headers "${CMAKE_MATCH_1}" at)
      list(FIND allowed_library_headers "${CMAKE_MATCH_1}" library_at)
      if(at EQUAL -1 AND library_at EQUAL -1)
        list(APPEND breaches "${name}: <${CMAKE_MATCH_1}> is not a C++ standard header")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      if(NOT included MATCHES "${allowed_project_pattern}")
        list(APPEND breaches "${name}: \"${included}\" is no core, text or platform interface header")
      endif()
    else()
      list(APPEND breaches "${name}: an include the check cannot read: ${line}")
    endif()
  endforeach()
endforeach()

# Anything in the program's sources (and the skin library it carries) that would switch the
# sandbox off: the engine's switches that only ever turn it off, and any setting of the
# environment variables that do. The variables' names may stand only in a constant of their own
# (`constexpr char kName[] = "...";`), so that a program can read them and name them to the user.
file(GLOB_RECURSE program_files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.js
     ${PROJECT_DIR}/skin/*.h ${PROJECT_DIR}/skin/*.cpp)
set(sandbox_variable_constant "^[ \t]*constexpr char k[A-Za-z]+\\[\\] = \"QTWEBENGINE_(DISABLE_SANDBOX|CHROMIUM_FLAGS)\";")
foreach(path IN LISTS program_files)
  file(RELATIVE_PATH name ${PROJECT_DIR} ${path})
  file(STRINGS ${path} lines REGEX "DISABLE_SANDBOX|no-sandbox|disable-setuid-sandbox|QTWEBENGINE_CHROMIUM_FLAGS|[Ss]andbox")
  foreach(line IN LISTS lines)
    if(line MATCHES "no-sandbox|disable-setuid-sandbox")
      list(APPEND breaches "${name}: passes a switch that turns the browser sandbox off: ${line}")
    elseif(line MATCHES "(qputenv|setenv|putenv|SetEnvironmentVariable)" AND line MATCHES "[Ss]andbox|SANDBOX|CHROMIUM_FLAGS")
      list(APPEND breaches "${name}: sets the browser sandbox settings: ${line}")
    elseif(line MATCHES "DISABLE_SANDBOX|QTWEBENGINE_CHROMIUM_FLAGS" AND NOT line MATCHES "${sandbox_variable_constant}")
      list(APPEND breaches "${name}: names the browser sandbox settings outside a constant of their own: ${line}")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n" report)
  message(FATAL_ERROR "house rules broken:\n${report}")
endif()
list(LENGTH program_files scanned)
message(STATUS "house rules hold: ${count} core sources, ${scanned} program sources")
