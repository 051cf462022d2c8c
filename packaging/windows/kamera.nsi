; The Windows installer of the panel, made by scripts/build-windows with Debian's makensis from the
; folder it lays out: the folder under Program Files, a Start menu entry, and an uninstaller that
; Windows' list of programs shows. makensis is given VERSION, SOURCE (the folder), INSTALLED
; (the folder's files and folders, for the uninstaller to remove one by one) and OUTFILE.
; A 64-bit installer, as the program is: it runs wherever the program does.
Target amd64-unicode
SetCompressor /SOLID lzma
Name "kamera ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\kamera"
RequestExecutionLevel admin
ShowInstDetails nevershow

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kamera"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Camera Control.lnk" "$INSTDIR\kamera.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "kamera (Camera Control)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kamera.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Camera Control.lnk"
  !include "${INSTALLED}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
