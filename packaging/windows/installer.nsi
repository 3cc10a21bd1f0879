; The Windows installer: one folder (the program, its bridge, the update file,
; README.txt), a Start-menu entry and an uninstaller, for the current user
; (the default, no administrator needed) or for all users (asks for
; administrator rights). Silent with /S; /CurrentUser or /AllUsers choose
; without the page.
;
; It never writes or removes while the program runs, and never reports
; success with a file it could not write or remove. Exit codes of the
; installer and the uninstaller (the uninstaller's own only when run with
; _?=folder; otherwise it ends at once and a copy of it goes on):
;   0  done
;   1  cancelled on a page
;   2  stopped at a file-write error dialog
;   3  the program is running (silent), or the user cancelled closing it
;   4  a file could not be written or removed (each named)
;   5  administrator rights for /AllUsers were refused
; Silent runs write their reason as one line to standard error.
;
; cmake/MakeBundle.cmake runs makensis with PRODUCT (the name users see),
; APP_NAME (the program's application name: its single-instance lock),
; VERSION, VERSION_QUAD (a.b.c.d), VERSION_MAJOR, VERSION_MINOR, PUBLISHER,
; COPYRIGHT, ICON, LICENSE (the licence text, CRLF), FILES (the
; KLV_INSTALL_FILES and KLV_UNINSTALL_FILES macros naming each file),
; OUTFILE, and SIGN (a command that signs the file %1 in place) when the
; build signs.

Unicode true
; The program is 64-bit: so are the installer, its folders and registry view.
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SETTINGS_KEY "Software\${PRODUCT}"

; MultiUser.nsh offers both modes only at this level; the manifest asks for
; no rights at all (RequestExecutionLevel below): the per-user install needs
; none, and all users' asks for them itself (KlvElevateForAllUsers).
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; Where an earlier installation went, and for the uninstaller which mode it was.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
; The mode page's texts in MUI's language files.
!define MULTIUSER_INSTALLMODEPAGE
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
RequestExecutionLevel user

!ifdef SIGN
    !finalize '${SIGN}' = 0
    !uninstfinalize '${SIGN}' = 0
!endif

; The program holds this lock while it runs (JUCE's single-instance mutex).
!define PROGRAM_LOCK "juceAppLock_${APP_NAME}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

VIProductVersion ${VERSION_QUAD}
VIFileVersion ${VERSION_QUAD}
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

Var KlvLeft ; the files the uninstaller could not remove, one a line

; The GPL is no agreement to accept: the page shows it and goes on with Next.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "${PRODUCT} is free software under the GNU General Public License, \
version 3 or later. You need not accept it to install or use the program: it sets the terms for copying, \
changing and passing it on."
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom KlvModePage KlvModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\KLVUpdateProgram.exe"
; Where the firmware goes: the program reads the update file beside it.
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "${PRODUCT} has been installed in $INSTDIR.$\r$\n$\r$\nThe update file KLV-R4_UP.upd goes in that folder, beside KLVUpdateProgram.exe. An update file can also be opened with the program: Open with, or drop it on the program's icon."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

; Ends the run as failed: the message ($1) in the details, and on standard
; error when silent (the console of the caller where it has one) or in a
; box that stays above the program's always-on-top window; exit code $2.
!macro KLV_FAIL_FUNCTION UN
Function ${UN}KlvFail
    DetailPrint "$1"
    ${If} ${Silent}
        System::Call 'kernel32::GetStdHandle(i -12) p .r3'
        ${If} $3 P= 0
        ${OrIf} $3 P= -1
            System::Call 'kernel32::AttachConsole(i -1)'
            System::Call 'kernel32::GetStdHandle(i -12) p .r3'
            ${If} $3 P= 0
            ${OrIf} $3 P= -1
                ; GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING
                System::Call 'kernel32::CreateFileW(w "CONOUT$$", i 0x40000000, i 2, p 0, i 3, i 0, p 0) p .r3'
            ${EndIf}
        ${EndIf}
        StrCpy $4 "$(^Name): $1$\r$\n"
        StrLen $5 $4
        System::Call 'kernel32::WriteFile(p r3, m r4, i r5, *i .r6, p 0)'
    ${Else}
        System::Call 'user32::SetWindowPos(p $HWNDPARENT, p -1, i 0, i 0, i 0, i 0, i 0x13)'
        MessageBox MB_OK|MB_ICONSTOP|MB_TOPMOST|MB_SETFOREGROUND "$1"
        System::Call 'user32::SetWindowPos(p $HWNDPARENT, p -2, i 0, i 0, i 0, i 0, i 0x13)'
    ${EndIf}
    SetErrorLevel $2
    Abort
FunctionEnd
!macroend
!insertmacro KLV_FAIL_FUNCTION ""
!insertmacro KLV_FAIL_FUNCTION "un."

; Returns once the program is not running. A running program keeps its
; executable open, so nothing may be written or removed: interactively a
; box asks to close it (Retry looks again), silently the run fails.
!macro KLV_PROGRAM_CLOSED_FUNCTION UN
Function ${UN}KlvProgramClosed
    ${Do}
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\${PROGRAM_LOCK}") p .r0'
        ${If} $0 P= 0
            System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\${PROGRAM_LOCK}") p .r0'
        ${EndIf}
        ${If} $0 P= 0
            Return
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r0)'
        ${If} ${Silent}
            StrCpy $1 "${PRODUCT} is running: close it, then run this again. Nothing was changed."
            StrCpy $2 3
            Call ${UN}KlvFail
        ${EndIf}
        ; The box belongs to the wizard, which Wine's window managers keep
        ; below the program's always-on-top window: the wizard goes on top
        ; while the box shows.
        System::Call 'user32::SetWindowPos(p $HWNDPARENT, p -1, i 0, i 0, i 0, i 0, i 0x13)'
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION|MB_TOPMOST|MB_SETFOREGROUND \
            "${PRODUCT} is running. Close it with its button, then press Retry." IDRETRY retry
        System::Call 'user32::SetWindowPos(p $HWNDPARENT, p -2, i 0, i 0, i 0, i 0, i 0x13)'
        StrCpy $1 "${PRODUCT} is still running. Nothing was changed."
        StrCpy $2 3
        Call ${UN}KlvFail
    retry:
        System::Call 'user32::SetWindowPos(p $HWNDPARENT, p -2, i 0, i 0, i 0, i 0, i 0x13)'
    ${Loop}
FunctionEnd
!macroend
!insertmacro KLV_PROGRAM_CLOSED_FUNCTION ""
!insertmacro KLV_PROGRAM_CLOSED_FUNCTION "un."

; All users' mode asks for administrator rights: the same installer (or
; uninstaller) again, elevated, with the same command line, and this one ends
; with its exit code. /Elevated marks the second run, which never asks again.
!macro KLV_ELEVATE_FUNCTION UN
Function ${UN}KlvElevateForAllUsers
    ${${UN}GetParameters} $R0
    ClearErrors
    ${${UN}GetOptions} $R0 "/AllUsers" $R1
    IfErrors done
    ClearErrors
    ${${UN}GetOptions} $R0 "/Elevated" $R1
    IfErrors 0 done
    UserInfo::GetAccountType
    Pop $R1
    StrCmp $R1 "Admin" done
    !if "${UN}" == "un."
        ; The uninstaller runs as a copy of itself that names its folder.
        StrCpy $R0 "$R0 /Elevated _?=$INSTDIR"
    !else
        StrCpy $R0 "$R0 /Elevated"
    !endif
    ; SHELLEXECUTEINFOW on 64-bit Windows, laid out with its padding; flags:
    ; SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC.
    System::Call '*(i 112, i 0x140, p $HWNDPARENT, w "runas", w "$EXEPATH", w R0, w "$EXEDIR", i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r1'
    System::Call 'shell32::ShellExecuteExW(p r1) i .r2'
    System::Call '*$1(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r3)'
    System::Free $1
    ${If} $2 = 0
    ${OrIf} $3 P= 0
        StrCpy $1 "Installing for all users needs administrator rights, which were not given. Nothing was changed."
        StrCpy $2 5
        Call ${UN}KlvFail
    ${EndIf}
    System::Call 'kernel32::WaitForSingleObject(p r3, i -1)'
    System::Call 'kernel32::GetExitCodeProcess(p r3, *i .r4)'
    System::Call 'kernel32::CloseHandle(p r3)'
    SetErrorLevel $4
    Quit
done:
FunctionEnd
!macroend
!insertmacro KLV_ELEVATE_FUNCTION ""
!insertmacro KLV_ELEVATE_FUNCTION "un."

; One installed file: a write that failed (a file kept open, a folder not
; writable) fails the installation instead of leaving the old file.
!macro KLV_INSTALL_FILE SOURCE NAME
    ClearErrors
    File "${SOURCE}"
    ${If} ${Errors}
        StrCpy $1 "Could not write $INSTDIR\${NAME}: the installation is not complete."
        StrCpy $2 4
        Call KlvFail
    ${EndIf}
!macroend

; One removed file: one that stays is named at the end.
!macro KLV_REMOVE_FILE NAME
    Delete "$INSTDIR\${NAME}"
    ${If} ${FileExists} "$INSTDIR\${NAME}"
        StrCpy $KlvLeft "$KlvLeft$\r$\n$INSTDIR\${NAME}"
    ${EndIf}
!macroend

!include "${FILES}"

; Both modes on one page, also for a user without administrator rights, as
; all users' mode asks for them: MultiUser.nsh's own page shows only to an
; elevated user.
Var KlvModeAllUsers
Function KlvModePage
    !insertmacro MUI_HEADER_TEXT "$(MULTIUSER_TEXT_INSTALLMODE_TITLE)" "$(MULTIUSER_TEXT_INSTALLMODE_SUBTITLE)"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 2u 100% 42u "$(MULTIUSER_INNERTEXT_INSTALLMODE_TOP)"
    Pop $0
    ${NSD_CreateRadioButton} 15u 50u -15u 10u "$(MULTIUSER_INNERTEXT_INSTALLMODE_ALLUSERS)"
    Pop $KlvModeAllUsers
    ${NSD_CreateRadioButton} 15u 70u -15u 10u "$(MULTIUSER_INNERTEXT_INSTALLMODE_CURRENTUSER)"
    Pop $0
    ${If} $MultiUser.InstallMode == "AllUsers"
        ${NSD_Check} $KlvModeAllUsers
    ${Else}
        ${NSD_Check} $0
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function KlvModePageLeave
    ${NSD_GetState} $KlvModeAllUsers $0
    ${If} $0 <> ${BST_CHECKED}
        Call MultiUser.InstallMode.CurrentUser
        Return
    ${EndIf}
    ${If} $MultiUser.Privileges == "Admin"
        Call MultiUser.InstallMode.AllUsers
        Return
    ${EndIf}
    ; This installer again with administrator rights, from its first page.
    ClearErrors
    ExecShell "runas" "$EXEPATH" "/AllUsers /Elevated"
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONEXCLAMATION "Installing for all users needs administrator rights."
        Abort
    ${EndIf}
    Quit
FunctionEnd

Function .onInit
    Call KlvElevateForAllUsers
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    Call un.KlvElevateForAllUsers
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "-Program" SecProgram
    Call KlvProgramClosed
    SetOutPath "$INSTDIR"
    !insertmacro KLV_INSTALL_FILES
    ClearErrors
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ${If} ${Errors}
        StrCpy $1 "Could not write $INSTDIR\Uninstall.exe: the installation is not complete."
        StrCpy $2 4
        Call KlvFail
    ${EndIf}
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\KLVUpdateProgram.exe"

    ; Kilobytes, as Apps & features shows them: the installed files.
    SectionGetSize ${SecProgram} $0
    WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
    WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Comments" "${COPYRIGHT}"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KLVUpdateProgram.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there and nothing else: a file the user
; added keeps the folder. A file that stays fails the uninstall and keeps the
; uninstall entry, so that it can run again.
Section "Uninstall"
    Call un.KlvProgramClosed
    StrCpy $KlvLeft ""
    !insertmacro KLV_UNINSTALL_FILES
    ; Run in place (_?=), the uninstaller cannot remove itself: its caller does.
    ${If} "$EXEPATH" != "$INSTDIR\Uninstall.exe"
        !insertmacro KLV_REMOVE_FILE "Uninstall.exe"
    ${EndIf}
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ${If} ${FileExists} "$SMPROGRAMS\${PRODUCT}.lnk"
        StrCpy $KlvLeft "$KlvLeft$\r$\n$SMPROGRAMS\${PRODUCT}.lnk"
    ${EndIf}
    ${If} $KlvLeft != ""
        StrCpy $1 "These files could not be removed, so ${PRODUCT} is not uninstalled:$KlvLeft"
        StrCpy $2 4
        Call un.KlvFail
    ${EndIf}
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    DeleteRegKey SHCTX "${SETTINGS_KEY}"
SectionEnd
