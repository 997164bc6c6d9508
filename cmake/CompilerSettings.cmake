# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra)
if(PLAKARU_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The tsan preset: ThreadSanitizer, for the picture service's threads (its targets only).
option(PLAKARU_TSAN "Build with ThreadSanitizer" OFF)
if(PLAKARU_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Adds a subdirectory of `base` for each listed name that exists: layers and backends land
# one at a time, and the build takes whatever is there.
function(plakaru_add_parts base)
  foreach(part IN LISTS ARGN)
    if(EXISTS ${base}/${part}/CMakeLists.txt)
      add_subdirectory(${base}/${part})
    endif()
  endforeach()
endfunction()

# The fuzz preset (clang): coverage instrumentation for libFuzzer in every target; the fuzz
# targets themselves link libFuzzer (fuzz/CMakeLists.txt).
option(PLAKARU_FUZZ "Instrument the code for libFuzzer (clang only)" OFF)
if(PLAKARU_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
