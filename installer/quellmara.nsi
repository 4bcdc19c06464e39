; The installer and uninstaller of the Quellmara screen saver. The build passes in
;   SAVER_FILE  the built quellmara.scr      ICON_FILE  the saver's icon
;   OUT_FILE    the installer to write       VERSION    major.minor, for example 1.2
; Both run silently with /S. The installer is a 64-bit program, like the saver: it sees the real
; system folder and the 64-bit registry, with no redirection to undo.

Unicode true
Target amd64-unicode
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Quellmara"
!define PUBLISHER "Korvanel"
!define SAVER_NAME "quellmara.scr"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define DESKTOP_KEY "Control Panel\Desktop"
; Where the saver keeps a user's settings (config/settings_store.h), and the keys above it.
!define SETTINGS_KEY "Software\Korvanel\Quellmara\v1.2"
!define PRODUCT_KEY "Software\Korvanel\Quellmara"
!define MAKER_KEY "Software\Korvanel"

!define SPI_SETSCREENSAVEACTIVE 0x0011
!define SPIF_UPDATEINIFILE 0x0001
!define SPIF_SENDCHANGE 0x0002
!define ERROR_ELEVATION_REQUIRED 740

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
; Only the uninstaller lives here: the saver itself must be in the system folder.
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING

; Stores ScreenSaveActive (1 or 0) and tells the running session, as the settings dialog does.
!macro SET_SCREEN_SAVER_ACTIVE state
  System::Call "user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i ${state}, p 0, \
      i ${SPIF_UPDATEINIFILE}|${SPIF_SENDCHANGE}) i"
!macroend

Var useAsScreenSaver  ; install: make this saver the user's current one
Var removeSettings    ; uninstall: also delete the user's stored settings
Var optionBox

; ---- Pages -----------------------------------------------------------------------------------

Page custom optionsPage optionsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is now in the screen-saver settings, where you can choose \
    it, set its waiting time, and press Settings to choose its shapes and colors."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen-saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION openScreenSaverSettings
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.optionsPage un.optionsPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---- Install ---------------------------------------------------------------------------------

Function .onInit
  Call requireAdministrator
  ; Silent installs take the interactive defaults.
  StrCpy $useAsScreenSaver ${BST_CHECKED}
FunctionEnd

Function optionsPage
  !insertmacro MUI_HEADER_TEXT "Install ${PRODUCT} ${VERSION}" \
      "An OpenGL screen saver from ${PUBLISHER}."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "${PRODUCT} will be copied into the system folder, where the \
      screen-saver settings list it."
  Pop $0
  ${NSD_CreateCheckbox} 0 32u 100% 12u "Use ${PRODUCT} as my screen saver"
  Pop $optionBox
  ${NSD_SetState} $optionBox $useAsScreenSaver
  nsDialogs::Show
FunctionEnd

Function optionsPageLeave
  ${NSD_GetState} $optionBox $useAsScreenSaver
FunctionEnd

Section "Install"
  SetOutPath "$SYSDIR"
  File "/oname=${SAVER_NAME}" "${SAVER_FILE}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  Call registerUninstaller
  ${If} $useAsScreenSaver == ${BST_CHECKED}
    Call makeCurrentScreenSaver
  ${EndIf}
SectionEnd

; Writes the key anew, so that an install over an earlier one leaves no value of that one.
Function registerUninstaller
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\${SAVER_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  ${GetSize} "$SYSDIR" "/M=${SAVER_NAME} /S=0K /G=0" $0 $1 $2
  ${GetSize} "$INSTDIR" "/M=${UNINSTALLER} /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
FunctionEnd

Function makeCurrentScreenSaver
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\${SAVER_NAME}"
  !insertmacro SET_SCREEN_SAVER_ACTIVE 1
FunctionEnd

Function openScreenSaverSettings
  Exec "$\"$SYSDIR\control.exe$\" desk.cpl,,@screensaver"
FunctionEnd

; ---- Uninstall -------------------------------------------------------------------------------

Function un.onInit
  Call un.requireAdministrator
  ; Silent uninstalls keep the settings.
  StrCpy $removeSettings ${BST_UNCHECKED}
FunctionEnd

Function un.optionsPage
  !insertmacro MUI_HEADER_TEXT "Uninstall ${PRODUCT}" "Remove ${PRODUCT} from this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "${PRODUCT} will be removed from the system folder and from \
      the list of installed programs."
  Pop $0
  ${NSD_CreateCheckbox} 0 32u 100% 12u "Also remove my ${PRODUCT} settings"
  Pop $optionBox
  ${NSD_SetState} $optionBox $removeSettings
  nsDialogs::Show
FunctionEnd

Function un.optionsPageLeave
  ${NSD_GetState} $optionBox $removeSettings
FunctionEnd

Section "Uninstall"
  ; Before the file goes: its short name can be read only while it exists.
  Call un.resetScreenSaverIfThisOne
  Delete "$SYSDIR\${SAVER_NAME}"
  ${If} $removeSettings == ${BST_CHECKED}
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "${PRODUCT_KEY}"
    DeleteRegKey /ifempty HKCU "${MAKER_KEY}"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
SectionEnd

; The user's screen saver is left alone unless it is still this one, named by its long or its
; short path.
Function un.resetScreenSaverIfThisOne
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ExpandEnvStrings $0 $0
  StrCpy $1 "$SYSDIR\${SAVER_NAME}"
  GetFullPathName /SHORT $2 $1
  ${If} $2 == ""  ; no short name to be had: the long one stands for both
    StrCpy $2 $1
  ${EndIf}
  ${If} $0 == $1  ; LogicLib compares texts without regard to case, as paths are
  ${OrIf} $0 == $2
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    !insertmacro SET_SCREEN_SAVER_ACTIVE 0
  ${EndIf}
FunctionEnd

; ---- Both ------------------------------------------------------------------------------------

; With the system's user-account control off, a standard user gets no elevation prompt: say why
; the program cannot go on rather than fail half-way.
!macro REQUIRE_ADMINISTRATOR un
Function ${un}requireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP|MB_OK "Administrator rights are needed to change ${PRODUCT} on this \
        computer." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro REQUIRE_ADMINISTRATOR ""
!insertmacro REQUIRE_ADMINISTRATOR "un."
