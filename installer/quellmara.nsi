; The installer and uninstaller of the Quellmara screen saver. The build passes in
;   SAVER_FILE  the built quellmara.scr      ICON_FILE  the saver's icon
;   OUT_FILE    the installer to write       VERSION    major.minor, for example 1.2
; Both run silently with /S. The installer is a 64-bit program, like the saver: it sees the real
; system folder and the 64-bit registry, with no redirection to undo.
; Exit codes of both: 0 done; 3010 done once the computer restarts (the saver file was in use);
; 2 not done (nothing could replace or remove the saver file); 740 no administrator rights.
; The list of installed programs starts the uninstaller where it lies, with "_?=" and the folder:
; the process started is then the one that does the work, so whoever started it waits for the end
; and reads its exit code. (Without "_?=" an NSIS uninstaller copies itself into the temporary
; folder, starts the copy and ends at once with 0.) Its own file goes once it has ended.

Unicode true
Target amd64-unicode
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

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
; The user's screen saver before this one was chosen, kept among this product's uninstall data.
!define PREVIOUS_SAVER_VALUE "PreviousScreenSaver"
!define PREVIOUS_ACTIVE_VALUE "PreviousScreenSaveActive"
; The class of the saver's full-screen window, which ends on a posted close like on any input.
!define SAVER_CLASS "WindowsScreenSaverClass"
; A full-screen saver takes about 2 s to end after its close; a slow machine is given more.
!define SAVER_CLOSE_TRIES 40
!define SAVER_CLOSE_TRY_MS 250
; How many times, a second apart, the uninstaller's own file and folder are tried once it ended.
!define OWN_FILE_TRIES 60

!define SPI_SETSCREENSAVEACTIVE 0x0011
!define SPIF_UPDATEINIFILE 0x0001
!define SPIF_SENDCHANGE 0x0002
!define ERROR_ELEVATION_REQUIRED 740
!define ERROR_SUCCESS_REBOOT_REQUIRED 3010
!define EXIT_NOT_DONE 2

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
Var previousSaver     ; the screen saver chosen before this one ("" for none)
Var previousActive    ; ScreenSaveActive before this one was chosen
Var previousKnown     ; 1 when the two above are known
Var wasThisSaver      ; uninstall: 1 when the user's screen saver is still this one

; ---- Pages -----------------------------------------------------------------------------------

; The Modern UI gives its progress and finish pages a blank subcaption, which leaves the window's
; title with a trailing blank; each of those pages puts the plain title back.
!define SETUP_TITLE "${PRODUCT} Setup"
!define UNINSTALL_TITLE "${PRODUCT} Uninstall"
!macro SHOW_PLAIN_TITLE title
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${title}"
!macroend

; Both wizards: options, the work, a last page that says what was done (the progress page goes on
; to it by itself).
Page custom optionsPage optionsPageLeave
!define MUI_PAGE_CUSTOMFUNCTION_SHOW showSetupTitle
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW showSetupTitle
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is now in the screen-saver settings, where you can choose \
    it, set its waiting time, and press Settings to choose its shapes, their number, size and speed."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen-saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION openScreenSaverSettings
; Shown instead when the saver file is replaced at the next start: the user restarts when ready.
!define MUI_FINISHPAGE_TEXT_REBOOT "${PRODUCT} was running, so its file is replaced when the \
    computer restarts. Restart now?"
!define MUI_FINISHPAGE_REBOOTLATER_DEFAULT
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.optionsPage un.optionsPageLeave
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.showUninstallTitle
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.showUninstallTitle
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is removed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is no longer among the screen savers or the installed \
    programs."
!define MUI_FINISHPAGE_TEXT_REBOOT "${PRODUCT} was running, so its file is removed when the \
    computer restarts. Restart now?"
!define MUI_FINISHPAGE_REBOOTLATER_DEFAULT
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

Function showSetupTitle
  !insertmacro SHOW_PLAIN_TITLE "${SETUP_TITLE}"
FunctionEnd

Function un.showUninstallTitle
  !insertmacro SHOW_PLAIN_TITLE "${UNINSTALL_TITLE}"
FunctionEnd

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
  Call closeRunningSaver
  Call putSaverFile
  Call rememberPreviousScreenSaver
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  Call registerUninstaller
  ${If} $useAsScreenSaver == ${BST_CHECKED}
    Call makeCurrentScreenSaver
  ${EndIf}
  Call sayRestartNeeded
SectionEnd

; A running saver holds its file: the new one then waits beside the uninstaller and replaces it
; when the computer restarts.
Function putSaverFile
  SetOverwrite try
  ClearErrors
  File "/oname=$SYSDIR\${SAVER_NAME}" "${SAVER_FILE}"
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  SetOverwrite on
  CreateDirectory "$INSTDIR"
  ClearErrors
  File "/oname=$INSTDIR\${SAVER_NAME}" "${SAVER_FILE}"
  ${IfNot} ${Errors}
    Rename /REBOOTOK "$INSTDIR\${SAVER_NAME}" "$SYSDIR\${SAVER_NAME}"
  ${EndIf}
  ${If} ${Errors}
    Push "${PRODUCT} could not be copied into $SYSDIR."
    Call stopUndone
  ${EndIf}
FunctionEnd

; The screen saver chosen before this install, and whether screen saving was on, for the
; uninstaller to give back. An install over an earlier one keeps what that one kept.
Function rememberPreviousScreenSaver
  ReadRegStr $previousSaver HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  Push $previousSaver
  Call isThisSaver
  Pop $0
  ${If} $0 == 1
    ClearErrors
    ReadRegStr $previousSaver HKLM "${UNINSTALL_KEY}" "${PREVIOUS_SAVER_VALUE}"
    ReadRegStr $previousActive HKLM "${UNINSTALL_KEY}" "${PREVIOUS_ACTIVE_VALUE}"
    ${If} ${Errors}
      StrCpy $previousKnown 0
    ${Else}
      StrCpy $previousKnown 1
    ${EndIf}
  ${ElseIf} $useAsScreenSaver == ${BST_CHECKED}
    ReadRegStr $previousActive HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    StrCpy $previousKnown 1
  ${Else}
    StrCpy $previousKnown 0
  ${EndIf}
FunctionEnd

; Writes the key anew, so that an install over an earlier one leaves no value of that one.
Function registerUninstaller
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\${SAVER_NAME}"
  ; "_?=" and the folder come last: the uninstaller reads the folder up to the end of the line.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" \
      "$\"$INSTDIR\${UNINSTALLER}$\" _?=$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" \
      "$\"$INSTDIR\${UNINSTALLER}$\" /S _?=$INSTDIR"
  ${GetSize} "$SYSDIR" "/M=${SAVER_NAME} /S=0K /G=0" $0 $1 $2
  ${GetSize} "$INSTDIR" "/M=${UNINSTALLER} /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $previousKnown == 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "${PREVIOUS_SAVER_VALUE}" $previousSaver
    WriteRegStr HKLM "${UNINSTALL_KEY}" "${PREVIOUS_ACTIVE_VALUE}" $previousActive
  ${EndIf}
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
  Call un.closeRunningSaver
  ; Before the file goes: its short name can be read only while it exists.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  Push $0
  Call un.isThisSaver
  Pop $wasThisSaver
  ; A file still in use goes when the computer restarts.
  ClearErrors
  Delete /REBOOTOK "$SYSDIR\${SAVER_NAME}"
  ${If} ${Errors}
    Push "${PRODUCT} could not be removed from $SYSDIR."
    Call un.stopUndone
  ${EndIf}
  ${If} $wasThisSaver == 1
    Call un.giveBackPreviousScreenSaver
  ${EndIf}
  ${If} $removeSettings == ${BST_CHECKED}
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    Push "${PRODUCT_KEY}"
    Call un.deleteKeyIfEmpty
    Push "${MAKER_KEY}"
    Call un.deleteKeyIfEmpty
    Call un.deleteContactAddressIfAlone
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${SAVER_NAME}"  ; a replacement still waiting for a restart
  ; Both go here when this is a copy of the uninstaller; the running file goes once it has ended.
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Call un.sayRestartNeeded
SectionEnd

Function un.onUninstSuccess
  Call un.removeOwnFileAfterEnd
FunctionEnd

; A running program cannot delete its own file: a hidden command processor deletes it and then
; its folder, once this process has ended and let go of them (tried each second, for a minute at
; most: the folder stays if something else is in it), then deletes its own script.
Function un.removeOwnFileAfterEnd
  GetTempFileName $0
  Rename $0 "$0.cmd"
  StrCpy $0 "$0.cmd"
  FileOpen $1 $0 w
  FileWrite $1 "@echo off$\r$\n"
  FileWrite $1 "set tries=0$\r$\n"
  FileWrite $1 ":again$\r$\n"
  FileWrite $1 "del /f /q $\"$EXEPATH$\" >nul 2>&1$\r$\n"
  FileWrite $1 "rmdir $\"$EXEDIR$\" >nul 2>&1$\r$\n"
  FileWrite $1 "if not exist $\"$EXEDIR$\" goto done$\r$\n"
  FileWrite $1 "set /a tries+=1$\r$\n"
  FileWrite $1 "if %tries% geq ${OWN_FILE_TRIES} goto done$\r$\n"
  FileWrite $1 "ping -n 2 127.0.0.1 >nul$\r$\n"  ; a second's wait
  FileWrite $1 "goto again$\r$\n"
  FileWrite $1 ":done$\r$\n"
  FileWrite $1 "del $\"%~f0$\" >nul 2>&1$\r$\n"
  FileClose $1
  SetOutPath $TEMP  ; its working folder: not the one it is to remove
  ExecShell "open" "$SYSDIR\cmd.exe" "/d /c $\"$0$\"" SW_HIDE
FunctionEnd

; The screen saver the install replaced, with screen saving on or off as it was, when its file is
; still there; otherwise no screen saver, and screen saving off.
Function un.giveBackPreviousScreenSaver
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${PREVIOUS_SAVER_VALUE}"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "${PREVIOUS_ACTIVE_VALUE}"
  ${If} ${Errors}
    StrCpy $0 ""
  ${EndIf}
  ExpandEnvStrings $2 $0
  ${If} $0 != ""
  ${AndIf} ${FileExists} $2
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
    ${If} $1 == "1"
      !insertmacro SET_SCREEN_SAVER_ACTIVE 1
    ${Else}
      !insertmacro SET_SCREEN_SAVER_ACTIVE 0
    ${EndIf}
  ${Else}
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    !insertmacro SET_SCREEN_SAVER_ACTIVE 0
  ${EndIf}
FunctionEnd

; The HKEY_CURRENT_USER key on the stack, when no value and no key is left under it.
Function un.deleteKeyIfEmpty
  Exch $0
  EnumRegKey $1 HKCU $0 0
  ClearErrors
  EnumRegValue $2 HKCU $0 0  ; the error flag, not the name, tells: the default value has none
  ${If} $1 == ""
  ${AndIf} ${Errors}
    DeleteRegKey HKCU $0
  ${EndIf}
  Pop $0
FunctionEnd

; The maker's contact address, which the saver stores for every user of the computer, goes with
; its key unless something else of the maker's is there: a key, or a value with a name.
Function un.deleteContactAddressIfAlone
  EnumRegKey $0 HKLM "${MAKER_KEY}" 0
  ${If} $0 != ""
    Return
  ${EndIf}
  StrCpy $1 0
  ${Do}
    ClearErrors
    EnumRegValue $2 HKLM "${MAKER_KEY}" $1
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${If} $2 != ""
      Return
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  DeleteRegKey HKLM "${MAKER_KEY}"
FunctionEnd

; ---- Both ------------------------------------------------------------------------------------

; The user's screen saver, the text on the stack, is this one when it names the installed file
; by its long or its short path. Leaves 1 or 0 on the stack.
!macro IS_THIS_SAVER un
Function ${un}isThisSaver
  Exch $0
  Push $1
  Push $2
  ExpandEnvStrings $0 $0
  StrCpy $1 "$SYSDIR\${SAVER_NAME}"
  GetFullPathName /SHORT $2 $1
  ${If} $2 == ""  ; no short name to be had: the long one stands for both
    StrCpy $2 $1
  ${EndIf}
  ${If} $0 == $1  ; LogicLib compares texts without regard to case, as paths are
  ${OrIf} $0 == $2
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro IS_THIS_SAVER ""
!insertmacro IS_THIS_SAVER "un."

; A full-screen saver holds its file open: it is asked to close, as any input would, and given a
; few seconds to end. A preview or an open configuration is left to the user.
!macro CLOSE_RUNNING_SAVER un
Function ${un}closeRunningSaver
  StrCpy $0 0
  ${Do}
    FindWindow $0 "${SAVER_CLASS}" "" 0 $0
    ${If} $0 == 0
      ${ExitDo}
    ${EndIf}
    System::Call "user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)"
  ${Loop}
  ${For} $1 1 ${SAVER_CLOSE_TRIES}
    Call ${un}isSaverFileFree
    Pop $0
    ${If} $0 == 1
      ${Break}
    ${EndIf}
    Sleep ${SAVER_CLOSE_TRY_MS}
  ${Next}
FunctionEnd

; 1 on the stack when the installed saver file is missing or can be written to, 0 otherwise.
Function ${un}isSaverFileFree
  ${IfNot} ${FileExists} "$SYSDIR\${SAVER_NAME}"
    Push 1
    Return
  ${EndIf}
  ClearErrors
  FileOpen $0 "$SYSDIR\${SAVER_NAME}" a
  ${If} ${Errors}
    Push 0
  ${Else}
    FileClose $0
    Push 1
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_SAVER ""
!insertmacro CLOSE_RUNNING_SAVER "un."

; A silent run says through its exit code that the work ends with the next restart; the wizard
; says it on its last page.
!macro SAY_RESTART_NEEDED un
Function ${un}sayRestartNeeded
  ${If} ${RebootFlag}
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro SAY_RESTART_NEEDED ""
!insertmacro SAY_RESTART_NEEDED "un."

; Says why the work cannot be done, the text on the stack, and ends with nothing more changed.
!macro STOP_UNDONE un
Function ${un}stopUndone
  Exch $0
  MessageBox MB_ICONSTOP|MB_OK "$0" /SD IDOK
  SetErrorLevel ${EXIT_NOT_DONE}
  Abort
FunctionEnd
!macroend
!insertmacro STOP_UNDONE ""
!insertmacro STOP_UNDONE "un."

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
