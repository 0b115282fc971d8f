; The Windows installer of KORVANT, made by tools/windows-installer.sh with
; makensis. Defines given by the script: VERSION, STAGE (the program folder
; of tools/windows-stage.sh), FILES (the generated lists of its files), ICON
; and OUTFILE.
;
; Installs for the current user (no administrator needed) or for all users;
; silently with /S, and /CurrentUser or /AllUsers to choose. Beside the
; programs it puts the installed mark KORVANT.installed, which makes them use
; the user's own folders (%APPDATA%, %LOCALAPPDATA%, Documents) for the
; settings, the work log and the reports. The uninstaller removes only the
; files it installed: the user's logs, settings and reports stay.
; A 64-bit installer, as the programs are: it runs where they run (and under
; a 64-bit Wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "KORVANT"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KORVANT"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "KORVANT"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!define MUI_LICENSEPAGE_TEXT_TOP "KORVANT is free software under the GNU General Public License, version 3 or later."
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licenses\COPYING.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvant.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "GPL-3.0-or-later"

Function .onInit
    SetRegView 64
    !insertmacro MULTIUSER_INIT
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
    SetRegView 64
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "KORVANT"
    SetOutPath "$INSTDIR"
    !insertmacro KORVANT_INSTALL_FILES
    ; The mark that tells the programs they are installed.
    FileOpen $0 "$INSTDIR\KORVANT.installed" w
    FileWrite $0 "KORVANT ${VERSION}, installed by its setup program$\r$\n"
    FileClose $0
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\KORVANT.lnk" "$INSTDIR\korvant.exe" "" "$INSTDIR\korvant.exe" 0

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvant.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "KORVANT"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; Only what the setup put there: a file the user keeps in the folder
    ; (and the folder then) stays, and so do the user's own folders.
    !insertmacro KORVANT_UNINSTALL_FILES
    Delete "$INSTDIR\KORVANT.installed"
    Delete "$SMPROGRAMS\KORVANT.lnk"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
