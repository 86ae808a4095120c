; The Windows installer: a per-user install, without administrator rights, under
; %LOCALAPPDATA%\Programs\Vendlore, with a Start menu entry and an uninstaller listed in
; "Apps & features". scripts/package-windows defines VERSION, PUBLISHER, WEBSITE, STAGE (the
; files to install), LICENSE_FILE, FILES_LIST, FOLDERS_LIST (what the uninstaller removes) and
; OUTFILE. "/S" installs silently.
Unicode true
; Debian's NSIS stub is 32-bit by default; Windows' 64-bit programs need no 32-bit layer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendlore"

Name "Vendlore"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vendlore"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
LicenseData "${LICENSE_FILE}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Vendlore"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Vendlore installer"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Vendlore"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}/*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Vendlore.lnk" "$INSTDIR\vendlore.exe" "" "$INSTDIR\vendlore.exe" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vendlore"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vendlore.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_KB}
SectionEnd

; Only what the installer put there goes: a folder the user chose may hold other files.
Section "Uninstall"
    !include "${FILES_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    !include "${FOLDERS_LIST}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Vendlore.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
