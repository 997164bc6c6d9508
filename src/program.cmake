# The program: the composition root over the core and the backends.
add_executable(plakaru main.cpp)
target_link_libraries(plakaru PRIVATE plakaru_app plakaru_qt)
target_compile_definitions(plakaru PRIVATE
  "PLAKARU_SITE_HOST=\"${PLAKARU_SITE_HOST}\""
  "PLAKARU_GENERATOR_HOME=\"${PLAKARU_GENERATOR_HOME}\"")
