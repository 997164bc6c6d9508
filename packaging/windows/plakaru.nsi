; The Windows installer of Plakaru, made by scripts/package.sh with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DARCH=win64|win32 -DSTAGE=<folder> -DOUTFILE=<setup.exe> plakaru.nsi
; STAGE holds plakaru.exe, plakaru-make.exe and plakaru.ico. The installer puts both programs into
; Program Files,
; a Start menu entry for all users, and an uninstaller registered in Apps & features; /S runs
; either without questions.

; Each installer is a program of its own architecture: the 64-bit one needs a 64-bit Windows.
!if ${ARCH} == "win64"
  Target amd64-unicode
!else
  Target x86-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plakaru"
; Each architecture's link has a name of its own: both may be installed side by side, and
; uninstalling one leaves the other's link.
!if ${ARCH} == "win64"
  !define START_MENU_NAME "Plakaru (64-bit)"
!else
  !define START_MENU_NAME "Plakaru (32-bit)"
!endif
!define START_MENU_LINK "$SMPROGRAMS\${START_MENU_NAME}.lnk"

Name "Plakaru ${VERSION}"
OutFile "${OUTFILE}"
!if ${ARCH} == "win64"
  InstallDir "$PROGRAMFILES64\Plakaru"
!else
  InstallDir "$PROGRAMFILES\Plakaru"
!endif
BrandingText "Plakaru ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Plakaru"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Plakaru installer"
VIAddVersionKey "CompanyName" "Plakaru developers"
VIAddVersionKey "LegalCopyright" "Plakaru developers"

!define MUI_ICON "${STAGE}\plakaru.ico"
!define MUI_UNICON "${STAGE}\plakaru.ico"
; The finish page starts nothing: whatever the installer starts runs with its elevated token,
; and a program run as administrator would save its first picture into Program Files, where the
; user's own runs cannot replace it and the uninstaller leaves the folder behind. No documented
; way starts a program from here with the signed-in user's own token whatever the session (the
; running shell may be asked, but there may be none), so the page says where Plakaru is instead.
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
LangString FinishText ${LANG_SIMPCHINESE} "Plakaru 已经安装好了。请从开始菜单里的“${START_MENU_NAME}”打开它。"
LangString FinishText ${LANG_ENGLISH} "Plakaru is installed. Open it from “${START_MENU_NAME}” in the Start menu."

; The 64-bit installer writes the 64-bit view of the registry, where Apps & features looks for
; 64-bit programs.
!macro UseRegistryView
  !if ${ARCH} == "win64"
    SetRegView 64
  !endif
!macroend

Function .onInit
  !insertmacro UseRegistryView
  SetShellVarContext all
FunctionEnd

Function un.onInit
  !insertmacro UseRegistryView
  SetShellVarContext all
FunctionEnd

Section "Plakaru"
  SetOutPath "$INSTDIR"
  File "${STAGE}\plakaru.exe"
  File "${STAGE}\plakaru-make.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${START_MENU_LINK}" "$INSTDIR\plakaru.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Plakaru"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Plakaru developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\plakaru.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "${START_MENU_LINK}"
  Delete "$INSTDIR\plakaru.exe"
  Delete "$INSTDIR\plakaru-make.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a picture saved next to the program stays with its folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
