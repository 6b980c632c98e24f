; Kelo's installer for Windows, built by scripts/package-windows with makensis.
;
; A per-user install that needs no administrator rights: the program in
; %LOCALAPPDATA%\Programs\Kelo, a Start menu shortcut, the entry in Apps & features (this user's
; uninstall key) and the kelo: scheme for this program. The Kelo home (%USERPROFILE%\.kelo or
; KELO_HOME) and the web view's data are the person's: neither an upgrade nor the uninstaller
; touches them.
;
; The build defines VERSION ("0.1.7"), NUMERIC_VERSION ("0.1.7.0"), STAGE (the folder holding the
; files to install), OUTFILE and ABOUT_URL (the service's web site).
;
; Command line: /S installs (or uninstalls) without a window; /RELAUNCH starts Kelo once the
; install is done, which is what an update asks for. Programs running from the install folder
; (Kelo, its worker) are ended before their files are replaced, and a Kelo ended so is started
; again afterwards.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!macro REQUIRE name
  !ifndef ${name}
    !error "${name} is not defined: build the installer with scripts/package-windows"
  !endif
!macroend
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE NUMERIC_VERSION
!insertmacro REQUIRE STAGE
!insertmacro REQUIRE OUTFILE
!insertmacro REQUIRE ABOUT_URL

!define PUBLISHER "Kelo developers"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelo"
!define SCHEME_KEY "Software\Classes\kelo"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define RUNTIME_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "Kelo"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kelo"
; An upgrade goes where the installed copy is (a /D= given on the command line still wins).
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${STAGE}\kelo.ico"
UninstallIcon "${STAGE}\kelo.ico"
BrandingText "Kelo ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${NUMERIC_VERSION}"
VIAddVersionKey "ProductName" "Kelo"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Kelo ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Var Relaunch  ; "1": start Kelo when the install is done
Var RuntimeVersion  ; the WebView2 Runtime's version, empty when there is none

Page custom RuntimePage
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Ends every process whose program lies in the folder $R9 (ending in "\"), this one excepted,
; and waits for each to go. $R8 is "1" afterwards when one of them was that folder's kelo.exe.
!macro DEFINE_END_PROCESSES prefix
Function ${prefix}EndProcessesIn
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $9
  StrCpy $R8 "0"
  System::Call "kernel32::GetCurrentProcessId() i .r5"
  StrLen $6 $R9
  ; Room for 8192 process ids.
  System::Alloc 32768
  Pop $1
  System::Call "kernel32::K32EnumProcesses(p r1, i 32768, *i .r2) i .r0"
  ${If} $0 <> 0
    IntOp $2 $2 / 4
    StrCpy $3 0
    ${DoWhile} $3 < $2
      IntOp $4 $3 * 4
      IntPtrOp $4 $1 + $4
      System::Call "*$4(i .r4)"
      ${If} $4 <> $5
      ${AndIf} $4 <> 0
        ; PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE
        System::Call "kernel32::OpenProcess(i 0x101001, i 0, i r4) p .r7"
        ${If} $7 P<> 0
          StrCpy $8 1024
          System::Call "kernel32::QueryFullProcessImageNameW(p r7, i 0, w .r9, *i r8 r8) i .r0"
          ${If} $0 <> 0
            StrCpy $0 $9 $6
            ${If} $0 == $R9
              ${If} $9 == "$R9kelo.exe"
                StrCpy $R8 "1"
              ${EndIf}
              System::Call "kernel32::TerminateProcess(p r7, i 1)"
              System::Call "kernel32::WaitForSingleObject(p r7, i 10000)"
            ${EndIf}
          ${EndIf}
          System::Call "kernel32::CloseHandle(p r7)"
        ${EndIf}
      ${EndIf}
      IntOp $3 $3 + 1
    ${Loop}
  ${EndIf}
  System::Free $1
  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_END_PROCESSES ""
!insertmacro DEFINE_END_PROCESSES "un."

Function .onInit
  StrCpy $Relaunch "0"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RELAUNCH" $1
  ${IfNot} ${Errors}
    StrCpy $Relaunch "1"
  ${EndIf}
  ; Whether the WebView2 Runtime is there, asked of the loader Kelo itself uses.
  StrCpy $RuntimeVersion ""
  InitPluginsDir
  File "/oname=$PLUGINSDIR\WebView2Loader.dll" "${STAGE}\WebView2Loader.dll"
  System::Call "$PLUGINSDIR\WebView2Loader.dll::GetAvailableCoreWebView2BrowserVersionString(p 0, *p .r1) i .r0 ? u"
  ${If} $0 = 0
  ${AndIf} $1 P<> 0
    System::Call "*$1(&w1024 .r2)"
    StrCpy $RuntimeVersion $2
    System::Call "ole32::CoTaskMemFree(p r1)"
  ${EndIf}
FunctionEnd

; Shown only when the WebView2 Runtime is missing: Kelo's panel needs it, and the installer
; fetches nothing itself.
Function RuntimePage
  ${If} $RuntimeVersion != ""
    Abort
  ${EndIf}
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 60u "Kelo shows its panel with the Microsoft Edge WebView2 Runtime, which is not on this computer. Kelo is installed either way, but its panel opens only once the runtime is there.$\r$\n$\r$\nGet the Evergreen Runtime from Microsoft's WebView2 page, install it, then start Kelo:"
  Pop $0
  ${NSD_CreateLink} 0 64u 100% 12u "${RUNTIME_PAGE}"
  Pop $0
  ${NSD_OnClick} $0 OpenRuntimePage
  nsDialogs::Show
FunctionEnd

Function OpenRuntimePage
  Pop $0
  ExecShell "open" "${RUNTIME_PAGE}"
FunctionEnd

Section "Kelo"
  StrCpy $R9 "$INSTDIR\"
  Call EndProcessesIn
  ${If} $R8 == "1"
    StrCpy $Relaunch "1"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\kelo.exe"
  File "${STAGE}\WebView2Loader.dll"
  File "${STAGE}\kelo.ico"
  SetOutPath "$INSTDIR\runtime"
  File "${STAGE}\runtime\node.exe"
  File "${STAGE}\runtime\LICENSE"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Kelo.lnk" "$INSTDIR\kelo.exe" "" "$INSTDIR\kelo.ico" 0

  ; kelo: links open this program, with the link as its one argument; the same values the
  ; program itself writes at start.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:kelo protocol"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" '"$INSTDIR\kelo.exe",0'
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\kelo.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kelo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelo.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInstSuccess
  ${If} $Relaunch == "1"
    Exec '"$INSTDIR\kelo.exe"'
  ${EndIf}
FunctionEnd

Function .onInstFailed
  ; The Kelo that was ended, or that handed over to this installer, comes back as it can.
  ${If} $Relaunch == "1"
  ${AndIf} ${FileExists} "$INSTDIR\kelo.exe"
    Exec '"$INSTDIR\kelo.exe"'
  ${EndIf}
FunctionEnd

Section "Uninstall"
  StrCpy $R9 "$INSTDIR\"
  Call un.EndProcessesIn

  Delete "$INSTDIR\kelo.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\kelo.ico"
  Delete "$INSTDIR\runtime\node.exe"
  Delete "$INSTDIR\runtime\LICENSE"
  RMDir "$INSTDIR\runtime"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; Made by the first install when this user had no per-user programs yet; kept while it holds any.
  RMDir "$LOCALAPPDATA\Programs"
  Delete "$SMPROGRAMS\Kelo.lnk"

  ; The kelo: scheme and the start at login, when they name this copy.
  ReadRegStr $0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  ${If} $0 == '"$INSTDIR\kelo.exe" "%1"'
    DeleteRegKey HKCU "${SCHEME_KEY}"
  ${EndIf}
  ReadRegStr $0 HKCU "${RUN_KEY}" "Kelo"
  ${If} $0 == '"$INSTDIR\kelo.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "Kelo"
    DeleteRegValue HKCU "${APPROVED_KEY}" "Kelo"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; What updates left in this user's temporary folder: the installers they handed over to.
  FindFirst $0 $1 "$TEMP\kelo-update-*"
  ${DoWhile} $1 != ""
    RMDir /r "$TEMP\$1"
    FindNext $0 $1
  ${Loop}
  FindClose $0
SectionEnd
