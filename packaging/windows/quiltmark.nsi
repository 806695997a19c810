; The Windows installer of Quiltmark: a per-user install (no administrator
; rights, no UAC prompt) into %LOCALAPPDATA%\Programs\Quiltmark, with a
; Start-menu shortcut and an entry in Apps & features. /S installs and
; uninstalls silently.
;
; Built by makensis from packaging/windows/nsis.cmake, which passes:
;   QM_EXE      the built quiltmark.exe
;   QM_ICON     the application icon (.ico)
;   QM_LICENSE  the licence (LICENSE), shown first and installed beside the program
;   QM_NOTICES  the third-party notices, installed beside the program
;   QM_IDENTIFIER the application identifier, whose folder in %LOCALAPPDATA%
;               holds the web view's profile
;   QM_COPYRIGHT the copyright line of the version record
;   QM_VERSION  the version, major.minor.patch
;   QM_OUTFILE  where to write the installer
; Start reading at the "Install" section; the uninstaller mirrors it.

Unicode true
; The program is 64-bit only, and so is the installer: it then also runs
; where only 64-bit Windows programs can run (Wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define QM_NAME "Quiltmark"
!define QM_PUBLISHER "Quiltmark"
!define QM_DESCRIPTION "Quiltmark — Smart Window Management"
!define QM_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quiltmark"
!define QM_UNINSTALLER "uninstall.exe"

Name "${QM_NAME}"
OutFile "${QM_OUTFILE}"
BrandingText "${QM_NAME} ${QM_VERSION}"
; Where per-user programs go on Windows 10/11; a reinstall goes where the
; previous install is.
InstallDir "$LOCALAPPDATA\Programs\${QM_NAME}"
InstallDirRegKey HKCU "${QM_UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${QM_VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${QM_NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${QM_PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${QM_NAME} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${QM_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${QM_VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${QM_COPYRIGHT}"

!include "MUI2.nsh"
!define MUI_ICON "${QM_ICON}"
!define MUI_UNICON "${QM_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quiltmark.exe"

; The MIT licence asks nothing of the user who installs, so its page reads
; as information with a plain Next button, not as an agreement.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Quiltmark is free software under these terms. Click Next to continue."
!insertmacro MUI_PAGE_LICENSE "${QM_LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ; Shortcuts go to this user's Start menu, never to all users'.
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Install" install_section
    SetOutPath "$INSTDIR"
    File "/oname=quiltmark.exe" "${QM_EXE}"
    ; Windows opens a .txt with a double click; a bare LICENSE it does not.
    File "/oname=LICENSE.txt" "${QM_LICENSE}"
    ; What the program contains besides its own code, and under which terms.
    File "/oname=THIRD-PARTY-NOTICES.txt" "${QM_NOTICES}"
    WriteUninstaller "$INSTDIR\${QM_UNINSTALLER}"

    CreateShortcut "$SMPROGRAMS\${QM_NAME}.lnk" "$INSTDIR\quiltmark.exe" "" \
        "$INSTDIR\quiltmark.exe" 0 SW_SHOWNORMAL "" "${QM_DESCRIPTION}"

    ; The entry in Apps & features. The paths are quoted: the folder the
    ; user picks may hold spaces.
    WriteRegStr HKCU "${QM_UNINSTALL_KEY}" "DisplayName" "${QM_NAME}"
    WriteRegStr HKCU "${QM_UNINSTALL_KEY}" "DisplayVersion" "${QM_VERSION}"
    WriteRegStr HKCU "${QM_UNINSTALL_KEY}" "Publisher" "${QM_PUBLISHER}"
    WriteRegStr HKCU "${QM_UNINSTALL_KEY}" "UninstallString" \
        '"$INSTDIR\${QM_UNINSTALLER}"'
    WriteRegStr HKCU "${QM_UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\${QM_UNINSTALLER}" /S'
    WriteRegStr HKCU "${QM_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${QM_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quiltmark.exe"
    WriteRegDWORD HKCU "${QM_UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${QM_UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize ${install_section} $0
    WriteRegDWORD HKCU "${QM_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    ; Only what the installer put there: the folder is one the user chose and
    ; may hold files of their own, so it goes only once it is empty.
    Delete "$INSTDIR\quiltmark.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\${QM_UNINSTALLER}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${QM_NAME}.lnk"
    DeleteRegKey HKCU "${QM_UNINSTALL_KEY}"
    ; The web view's profile (cache, storage), which WebView2 keeps for
    ; Quiltmark under its identifier: "The app is responsible to clean up the
    ; associated user data folder when it is done" (WebView2's reference).
    ; Only that folder; the identifier's own goes only once it is empty.
    RMDir /r "$LOCALAPPDATA\${QM_IDENTIFIER}\EBWebView"
    RMDir "$LOCALAPPDATA\${QM_IDENTIFIER}"
SectionEnd
