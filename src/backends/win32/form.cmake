# The form: both windows built from the layout rows as native windows, with the message boxes.
# The artwork the layouts name is embedded as bytes, one generated source per file.
set(artwork_generated ${CMAKE_CURRENT_BINARY_DIR}/artwork)
file(MAKE_DIRECTORY ${artwork_generated})
set(artwork_sources)
# resource file, the function returning its bytes
foreach(entry IN ITEMS "icon.png;Icon" "sample_photo.jpg;SamplePhoto" "busy.gif;Busy" "progress.gif;Progress")
  list(POP_FRONT entry file function)
  set(input ${PROJECT_SOURCE_DIR}/resources/${file})
  set(output ${artwork_generated}/${function}.cpp)
  # The embedding tool is the build machine's own (plakaru_embed_bytes in skin/ does the same
  # for the skin; this folder is configured before that one).
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${PLAKARU_HOST_TOOLS_DIR}/embed_bytes ${input} ${output} plakaru::platform::win32::artwork ${function}
    DEPENDS ${PLAKARU_HOST_TOOLS_DIR}/embed_bytes plakaru_host_tools ${input}
    COMMENT "Embedding ${file}")
  list(APPEND artwork_sources ${output})
endforeach()

target_sources(plakaru_backend_win32 PRIVATE
  win32_form.cpp
  control_builder.cpp
  artwork.cpp
  win32_message_boxes.cpp
  ${artwork_sources})
target_link_libraries(plakaru_backend_win32 PRIVATE comctl32 gdiplus shlwapi)
