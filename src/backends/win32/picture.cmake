# The picture box with its menu, the clipboard and the save dialog, on GDI+ and the common dialogs.
target_sources(plakaru_backend_win32 PRIVATE
  win32_picture_box.cpp
  win32_thumbnail_grid.cpp
  picture_clipboard.cpp
  win32_file_dialogs.cpp)
target_link_libraries(plakaru_backend_win32 PUBLIC plakaru_platform plakaru_picture_rules
                      PRIVATE gdiplus shlwapi ole32 comdlg32 shell32 uuid comctl32)
