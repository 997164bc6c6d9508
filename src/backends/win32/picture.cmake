# The picture box with its menu, the clipboard and the save dialog, on GDI+ and the common dialogs;
# pictures handed on by drag (OLE) and copy, with their files in our cache (digests on CNG).
target_sources(plakaru_backend_win32 PRIVATE
  win32_picture_box.cpp
  win32_thumbnail_grid.cpp
  picture_clipboard.cpp
  picture_pixels.cpp
  handed_picture.cpp
  handed_files.cpp
  bcrypt_digest.cpp
  picture_data_object.cpp
  picture_drag.cpp
  win32_file_dialogs.cpp)
target_link_libraries(plakaru_backend_win32 PUBLIC plakaru_platform plakaru_picture_rules
                      PRIVATE gdiplus shlwapi ole32 comdlg32 shell32 uuid comctl32 bcrypt)
