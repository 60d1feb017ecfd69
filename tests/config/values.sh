#!/usr/bin/env bash
# Every value of scripts/config_values.txt, one row each, set to a value of
# its own and its effect seen: BeforeInit's globals (script), what a silent
# install of a packaged product writes (install), the packaged skin and
# version texts (package), the first page of its window (window), its
# Install button with the product running (running), a windowed install to
# the completion page and its start button (complete), the windowed
# uninstall (uninstall), what the report server received (report), a silent
# install on a 32-bit system (x86), the completion page's start button of a
# second product with those settings more (shell), the skin tool run on its own (skintool);
# a value the shipped code does not read is documented as such (none). Needs
# an X screen.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
[[ -n ${DISPLAY:-} ]] || { fail "no X screen for prefix kind $ZIN_PREFIX_KIND"; finish; }
S="$(scratch config_values)"
LIST="$ZIN_SOURCE/scripts/config_values.txt"
T_DIR='C:\Program Files (x86)\Tabula Data'
T_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/Tabula Data"
T_LM='HKLM\SOFTWARE\TabulaKey' T_CU='HKCU\SOFTWARE\TabulaKey'
T_UKEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TabulaEntry'
T_PROGRAMS="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tabula Rasa"
SKIN="$Q_PKG_BUILD/publisher/skin"
reg_is() { check_eq "$(reg_value "$1" "$2")" "$3" "$1 $2"; }
# server_is CLSID FILE: the 64-bit shell extension registered from the install folder's FILE.
SHELL_CLSIDS=('{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}' '{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}')
server_is() {
  wine reg query "HKCR\\CLSID\\$1\\InprocServer32" /ve /reg:64 2>/dev/null | tr -d '\r' | grep -qiF "Tabula Data\\$2" ||
    fail "shell extension $1 not registered from $2"
}
# server32_is CLSID FILE: the 32-bit system's shell extension registered from FILE.
# (regsvr32 may still be running when the installer has ended.)
w32() { WINEARCH=win32 WINEPREFIX="$P32" wine "$@"; }
registered32() {
  w32 reg query "HKCR\\CLSID\\$1\\InprocServer32" /ve 2>/dev/null | tr -d '\r' | grep -qiF "Tabula Data\\$2"
}
server32_is() {
  wait_for 30 registered32 "$1" "$2" || fail "32-bit system: shell extension $1 not registered from $2"
}
# staged_as PREFIX: a file moved aside while uninstalling, named PREFIX<hex>.tmp.
staged_as() {
  grep -qE "\\\\$1[0-9A-Fa-f]{1,4}\.tmp\$" "$S/pending.txt" || fail "no file moved aside as $1*.tmp: $(tr '\n' ' ' < "$S/pending.txt")"
}
svg_has() { grep -qF -- "$2" "$SKIN/work/design/$1.svg" || fail "skin design $1 lacks '$2'"; }

# The main program, started at the end, notes its command line and parent in
# files named by its start parameter (and by its environment).
START_MARKS="--mark $(dos "$S/started.txt") --parent $(dos "$S/parent.txt")"
LUA_START_MARKS="${START_MARKS//\\/\\\\}"

# Rows: NAME|KIND|SETTING|CHECK. script: SETTING is a patch of BeforeInit's
# configuration ("name=lua;..."), CHECK "name=value" words, after an optional
# "host=FILE.exe" and "args=..."; install, package, window: SETTING is a line
# of the packaged configuration, CHECK a command run after that step (after
# the servers stopped, for report); skintool: SETTING is a JSON member, CHECK
# an entry of the package.
rows=(
  "global_install_basepath|install|global_install_basepath = \"Tabula Data\"|[[ -f \$T_UNIX/Tabula.exe ]] || fail 'not installed below Tabula Data'"
  "global_union_id|install|global_union_id = 42|reg_is \$T_LM UnionId 'REG_DWORD 0x2a'"
  "global_oem_union_id|install|global_oem_union_id = 77|reg_is \$T_LM OEMUnionId 'REG_DWORD 0x4d'"
  "global_version|install|global_version = \"2.3.4.5\"|reg_is \$T_UKEY DisplayVersion 'REG_SZ 2.3.4.5'"
  "global_product_name|install|global_product_name = \"Tabula Rasa\"|reg_is \$T_UKEY DisplayName 'REG_SZ Tabula Rasa'"
  "global_company_name|install|global_company_name = \"Tabula Labs\"|reg_is \$T_UKEY Publisher 'REG_SZ Tabula Labs'"
  "global_main_app_name|install|global_main_app_name = \"Tabula.exe\"|reg_is \$T_UKEY DisplayIcon \"REG_SZ \$T_DIR\\\\Tabula.exe\""
  "global_product_name_inner|install|global_product_name_inner = \"TabulaX\"|reg_is \$RUN_KEY TabulaX \"REG_SZ \\\"\$T_DIR\\\\Tabula.exe\\\" /auto\""
  "global_reg_sub_key|install|global_reg_sub_key = \"SOFTWARE\\\\TabulaKey\"|reg_is \$T_LM AppPath \"REG_SZ \$T_DIR\""
  "global_uninst_sub_key|install|global_uninst_sub_key = \"SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\TabulaEntry\"|reg_is \$T_UKEY InstallLocation \"REG_SZ \$T_DIR\""
  "global_merchant_id|install|global_merchant_id = \"12345\"|reg_is \$T_CU MerchantID 'REG_SZ 12345'"
  "global_create_log_folder|install|global_create_log_folder = true|[[ -d \$T_UNIX/log ]] || fail 'no log folder'"
  "global_custom_reg_list|install|global_custom_reg_list = { { hkey = \"HKCU\", subkey = \"SOFTWARE\\\\TabulaExtra\", value = \"Extra\", datatype = \"REG_SZ\", data = \"x\", overwrite = true } }|reg_is 'HKCU\\SOFTWARE\\TabulaExtra' Extra 'REG_SZ x'"
  "DesktopShortcutChk|install|DesktopShortcutChk = false|[[ ! -e \"\$DESKTOP_UNIX/Tabula Rasa.lnk\" ]] || fail 'desktop shortcut made'"
  "StartMenuShortcutChk|install|StartMenuShortcutChk = false|reg_is \$T_CU StartMenuShortcutChk 'REG_DWORD 0x0'; [[ ! -e \$T_PROGRAMS ]] || fail 'start-menu folder made'"
  "global_import_certificate|install|global_import_certificate = \"tabula.cer\"|[[ ! -e \$T_UNIX/tabula.cer ]] || fail 'certificate left in the install folder'"
  "global_old_product_name|install|global_old_product_name = \"OldTabula\"|[[ ! -e \$DESKTOP_UNIX/OldTabula.lnk ]] || fail 'former shortcut left'"
  "global_need_disk_space|install|global_need_disk_space = 1|[[ \$(reg_value \$T_UKEY EstimatedSize) == 'REG_DWORD 0x'[1-9a-f]* ]] || fail 'size not set by packaging'"
  "global_about_url|install|global_about_url = \"https://tabula.example/\"|reg_is \$T_UKEY URLInfoAbout 'REG_SZ https://tabula.example/'"
  "global_help_url|install|global_help_url = \"https://tabula.example/help\"|reg_is \$T_UKEY HelpLink 'REG_SZ https://tabula.example/help'"
  "global_installer_url|package|global_installer_url = \"https://tabula.example/get/TabulaSetup.exe\"|grep -qF 'https://tabula.example/get/TabulaSetup.exe' \$P/out/TabulaSetup.winget.yaml || fail 'no manifest with that address'"
  "global_package_id|package|global_package_id = \"TabulaLabs.TabulaRasa\"|[[ -f \$P/out/TabulaSetup.winget/TabulaLabs.TabulaRasa.yaml ]] || fail 'manifest not named by the package id'"
  "global_language|install|global_language = \"zh-CN\"|reg_is \$T_LM Language 'REG_SZ zh-CN'"
  "global_languages|package|global_languages = \"zh-CN\"|! grep -qaF '[en-US]' \$SETUP || fail 'a language left out is carried'"
  "global_legalcopyright|package|global_legalcopyright = \"Copyright Tabula Labs\"|has_u16 \$SETUP 'Copyright Tabula Labs'"
  "global_skin_tagline|package|global_skin_tagline = \"Tabula tagline\"|svg_has BkViewInit 'Tabula tagline'"
  "global_skin_features|package|global_skin_features = { \"Feat A\", \"Feat B\" }|svg_has BkViewInit 'Feat A  ·  Feat B'"
  "global_skin_slide_titles|package|global_skin_slide_titles = { \"Slide A\", \"Slide B\" }|svg_has InstallBk1 'Slide B'; grep -q 'Tag=\"2000\"' \$S/layout.xml || fail 'slides do not turn'"
  "global_skin_slide_texts|package|global_skin_slide_texts = { \"Text A\", \"Text B\" }|svg_has InstallBk0 'Text A'"
  "global_skin_licence_note|package|global_skin_licence_note = \"Note N\"|svg_has BkViewInit 'Note N'"
  "global_skin_complete_text|package|global_skin_complete_text = \"Done D\"|grep -qF 'text=\"Done D\"' \$S/layout.xml || fail 'no completion text'"
  "global_skin_complete_picture|package|global_skin_complete_picture = \"pic.png\"|unzip -l \$SKIN/skin.zip | grep -q Image/QuickMark.jpg || fail 'no completion picture'"
  "global_startup_check_visable|window|global_startup_check_visable = false|! visible CheckAutoStartup || fail 'start-up box shown'"
  "global_licence_url|window|global_licence_url = \"https://tabula.example/licence\"|visible BtnLicenceLink || fail 'licence link hidden'"
  "global_skin_complete_code|skintool|\"global_skin_complete_code\": \"https://tabula.example/app\"|Image/QRCode_appdownload.bmp"
  "global_startup_check|script|global_startup_check=false|ShouldStartWithWindowsChk=false global_startup_check=false"
  "ShouldStartWithWindowsChk|script|global_startup_check=false;ShouldStartWithWindowsChk=true|ShouldStartWithWindowsChk=true"
  "InstallSearchServer|script|InstallSearchServer=false|InstallSearchServer=false"
  "global_show_completewindow|script|global_show_completewindow=false|global_show_completewindow=false"
  "global_enable_ss_install|script|global_enable_ss_install=false|args=/s global_ss_install=false"
  "global_default_ss_install|script|global_default_ss_install=true|global_ss_install=true global_ss_run=true"
  "global_disable_analyze_params_from_file_name|script|global_disable_analyze_params_from_file_name=false|host=TabulaX_5_x.exe global_union_id=5"
  "global_filename_union_id_min|script|global_disable_analyze_params_from_file_name=false;global_filename_union_id_min=6|host=TabulaX_5_x.exe global_union_id=42"
  "global_filename_union_id_max|script|global_disable_analyze_params_from_file_name=false;global_filename_union_id_max=8|host=TabulaX_9_x.exe global_union_id=42"
  "global_disable_cover|script|global_disable_cover=true|exits"
  "global_http_Agent|none"
  "global_union_id_x64|none"
  "global_shortcut_name|none"
  "global_uninstall_useui|none"
  "global_uninstall_no_start_prompt|none"
  "global_Uninstall_Suggesstion_url|none"
  "global_AwardLnk_url|none"
  "global_kf_QQ|none"
  "global_kf_QQQ|none"
  "global_analyze_unionid_from_commandline|none"
  "QuickLaunchChk|none"
  "global_app_id|report|global_app_id = 9|grep -q ' app=9 union=42\$' \$S/reports.txt && ! grep -v ' app=9 ' \$S/reports.txt | grep -q '^udp' || fail 'reports not of application 9'"
  "global_main_app_name_inner|install|global_main_app_name_inner = \"TabulaBusy.exe\"|[[ \$busy_left == 0 ]] || fail 'running program not stopped'"
  "global_main_wnd_cls|running|global_main_wnd_cls = \"TabulaMainWnd\"|grep -qF '检测到 Tabula Rasa 正在运行' \$S/running.txt || fail 'no question about the running product'"
  "global_reg_run_key|uninstall|global_reg_run_key = \"SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\\\\TabulaRunKey\"|! reg_key_exists \"\$RUN_KEY\\\\TabulaRunKey\" || fail 'run key left'"
  "global_cover_unionId|install|global_cover_unionId = true|reg_is \$T_LM UnionId 'REG_DWORD 0x2a'; reg_is \$T_CU OEMUnionId 'REG_DWORD 0x4d'"
  "global_startuseexplorer_level|shell|global_startuseexplorer_level = true|[[ -n \$parent && \${parent,,} != tabulasetup.exe ]] || fail \"main program started by '\$parent', not through the desktop shell\""
  "global_start_parameter|complete|global_start_parameter = \"/tabula-start $LUA_START_MARKS\"|grep -qF /tabula-start \$S/started.txt || fail \"start parameter not passed: \$(cat \$S/started.txt)\"; [[ \${parent,,} == tabulasetup.exe ]] || fail \"started by '\$parent', not by the installer\""
  "global_install_mutex_guid|window|global_install_mutex_guid = \"Global\\\\TabulaSetupOnce\"|\"\${WR[@]}\" \"\$TB/uidriver.exe\" mutex 'Global\\TabulaSetupOnce' || fail 'no mutex of that name'"
  "global_second_app_name|install|global_second_app_name = \"TabulaSync.exe\"|grep -qF \"dir=in program=\\\"\$T_DIR\\\\TabulaSync.exe\\\" action=allow\" \$S/netsh.txt || fail 'no firewall rule for the second program'"
  "global_service_app_name|install|global_service_app_name = \"TabulaSvc.exe\"|grep -q RUNNING \$S/svc.txt || fail 'service not installed'"
  "global_shellext_dll|x86|global_shellext_dll = \"ext\\\\TabulaExt.dll\"|server32_is '{6C1B8E52-4D3A-4F0B-9E47-2A8D5C7F1B31}' 'ext\\TabulaExt.dll'"
  "global_shellext_dll_x64|install|global_shellext_dll_x64 = \"ext\\\\TabulaExt64.dll\"|server_is '{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}' 'ext\\TabulaExt64.dll'"
  "global_shellext_menu_dll_x64|install|global_shellext_menu_dll_x64 = \"TabulaMenu.dll\"|server_is '{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}' 'TabulaMenu.dll'"
  "global_udp_un_install_port|report|global_udp_un_install_port = 8120|grep -q '^udp 8120 install kind=3 ' \$S/reports.txt || fail 'no install datagram on port 8120'"
  "global_udp_install_uninstall_url|report|global_udp_install_uninstall_url = \"127.0.0.1\"|grep -q '^udp 8120 install kind=2 ' \$S/reports.txt || fail 'no uninstall datagram at that host'"
  "global_install_PostURL|report|global_install_PostURL = \"http://127.0.0.1:8121/tabula/install\"|grep -qx 'http 8121 /tabula/install' \$S/reports.txt || fail 'no install report at that address'"
  "global_Uninstall_PostURL|report|global_Uninstall_PostURL = \"http://127.0.0.1:8121/tabula/uninstall\"|grep -qx 'http 8121 /tabula/uninstall' \$S/reports.txt || fail 'no uninstall report at that address'"
  "global_Uninstall_ReasonURL|uninstall|global_Uninstall_ReasonURL = \"http://127.0.0.1:8121/tabula/feedback\"|[[ \$feedback_page == shown ]] || fail 'no feedback page'"
  "global_feedback_source_id|report|global_feedback_source_id = 5|grep -qx 'feedback come_from=5 content_ids=2' \$S/reports.txt || fail 'feedback body without come_from 5'"
  "global_merchant_id_overwrite|install|global_merchant_id_overwrite = true|reg_is \$T_CU MerchantID 'REG_SZ 12345'"
  "global_staging_file_prefix|uninstall|global_staging_file_prefix = \"TabData\"|staged_as Tab"
  "global_uninstall_delete|uninstall|global_uninstall_delete = \"*.tmp\"|[[ ! -e \$T_UNIX/cache.tmp ]] || fail 'run-time file left'"
  "global_uninstall_delete_if_empty|uninstall|global_uninstall_delete_if_empty = \"userdata\"|[[ ! -e \$T_UNIX/userdata ]] || fail 'empty data folder left'"
)

# One row per listed value, and no row of a value the list does not have.
mapfile -t listed < <(grep -v '^#' "$LIST" | awk 'NF { print $1 }')
declare -A row=()
for r in "${rows[@]}"; do
  n="${r%%|*}"
  [[ -v row[$n] ]] && fail "two rows for $n"
  row[$n]="$r"
done
for n in "${listed[@]}"; do [[ -v row[$n] ]] || fail "no row for $n"; done
for n in "${!row[@]}"; do printf '%s\n' "${listed[@]}" | grep -qxF "$n" || fail "row for $n, which the list does not have"; done
# A value read by nothing says so in the list, and only such a value.
for r in "${rows[@]}"; do
  IFS='|' read -r n kind _ <<<"$r"
  line="$(grep -E "^$n " "$LIST")"
  if [[ $kind == none ]]; then [[ $line == *"read by nothing"* ]] || fail "$n: no effect, but the list does not say so"
  else [[ $line != *"read by nothing"* ]] || fail "$n has an effect, but the list says it is read by nothing"; fi
done

# The packaged product: the setting of every row of those kinds at once.
P="$S/tabula"
rm -rf "$P"; mkdir -p "$P/payload"
# Its main program notes how it was started (command line, parent) and ends.
cp "$TB/dummy.exe" "$P/payload/Tabula.exe"
cp "$TB/pubapp.exe" "$P/payload/TabulaSync.exe"
# The demo's 64-bit shell extensions under names of this product.
mkdir -p "$P/payload/ext"
cp "$ZIN_BUILD/product/payload/IShellExtZelvo64.dll" "$P/payload/ext/TabulaExt64.dll"
cp "$ZIN_BUILD/product/payload/shell/ZelvoShell.dll" "$P/payload/TabulaMenu.dll"
# ... its 32-bit one, and its statistics library.
cp "$ZIN_BUILD/product/payload/IShellExtZelvo.dll" "$P/payload/ext/TabulaExt.dll"
cp "$ZIN_BUILD/product/payload/qmstat.dll" "$ZIN_BUILD/product/payload/udp_qm.dll" "$P/payload/"
# Its service program registers and starts the service QingtianSvc.
cp "$TB/pubapp.exe" "$P/payload/TabulaSvc.exe"
printf 'not a real certificate\n' > "$P/payload/tabula.cer"
printf 'data\n' > "$P/payload/data.txt"
python3 - "$P/pic.png" <<'PY'
import struct, sys, zlib
w = h = 8
raw = b"".join(b"\0" + b"\x20\x80\xc0" * w for _ in range(h))
def chunk(t, b): return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY
{
  echo 'global_enable_ss_install = true'
  for r in "${rows[@]}"; do
    IFS='|' read -r n kind setting _ <<<"$r"
    case "$kind" in script | skintool | none | shell) ;; *) printf '%s\n' "$setting" ;; esac
  done
} > "$P/config.lua"
{
  cat "$P/config.lua"
  for r in "${rows[@]}"; do IFS='|' read -r n kind setting _ <<<"$r"; [[ $kind == shell ]] && printf '%s\n' "$setting"; done
} > "$P/config-shell.lua"
# package CONFIG OUT-FOLDER
package() {
  (cd "$P" && ZIN_PACKAGE_BUILD="$Q_PKG_BUILD" bash "$ZIN_SOURCE/tools/package.sh" --payload payload \
     --config "$1" --stat-host 127.0.0.1 --out "$2/TabulaSetup.exe" > "$2.out" 2>&1) ||
    { cat "$P/$2.out" >&2; fail "packaging with $1 failed"; finish; }
}
package config.lua out
package config-shell.lua out-shell
SETUP="$P/out/TabulaSetup.exe"
unzip -p "$SKIN/skin.zip" Layout/Layout.xml > "$S/layout.xml"
has_u16() {
  python3 -c 'import sys; sys.exit(0 if sys.argv[2].encode("utf-16-le") in open(sys.argv[1], "rb").read() else 1)' \
    "$1" "$2" || fail "$1 lacks '$2'"
}

run_rows() {  # run_rows KIND...: the checks of those rows
  local r n kind setting check k
  for r in "${rows[@]}"; do
    IFS='|' read -r n kind setting check <<<"$r"
    for k in "$@"; do [[ $kind == "$k" ]] && { eval "$check" || fail "$n: check failed"; }; done
  done
}
run_rows package

# The report server of the product's statistics library, on ports of its own.
STAT_OUT="$S/reports.jsonl" STAT_UDP_PORT=8120 STAT_HTTP_PORT=8121
rm -f "$STAT_OUT" "$STAT_OUT".*
python3 "$ZIN_SOURCE/tests/servers/statserver.py" "$STAT_OUT" --udp 8120 --http 8121 --seconds 900 &
STAT_PID=$!
wait_for 35 test -f "$STAT_OUT.ready" || fail "report server did not start"

# The window's first page; Install with the product's window open asks
# whether to close it, and Cancel ends the installer.
"${WR[@]}" "$TB/dummy.exe" --window TabulaMainWnd --title Tabula --sleep 120000 &
running=$!
UI wait TabulaMainWnd --timeout 20 || fail "stand-in product window missing"
INSTALLER="$SETUP"
start_installer "$S/rc"
run_rows window
click BtnInstall
box 'Tabula Rasa - 安装' "$(dos "$S/running.txt")" CANCEL
wait_gone 30
check_eq "$(tr -d '\r\n' < "$S/rc")" 0 "exit code after Cancel"
[[ ! -e $T_UNIX/Tabula.exe ]] || fail "payload written after Cancel"
run_rows running
UI close TabulaMainWnd Tabula >/dev/null; wait "$running" 2>/dev/null

# A silent install; the former product's shortcut is there before it, and
# values an earlier install recorded, which the configuration replaces.
mkdir -p "$DESKTOP_UNIX"; printf 'x' > "$DESKTOP_UNIX/OldTabula.lnk"
wine reg add "$T_LM" /v UnionId /t REG_DWORD /d 1 /f /reg:32 >/dev/null 2>&1
wine reg add "$T_CU" /v OEMUnionId /t REG_DWORD /d 1 /f /reg:32 >/dev/null 2>&1
wine reg add "$T_CU" /v MerchantID /t REG_SZ /d old /f /reg:32 >/dev/null 2>&1
zelvo_netsh_standin
"${WR[@]}" "$TB/pubapp.exe" --uninstall >/dev/null 2>&1
for c in "${SHELL_CLSIDS[@]}"; do wine reg delete "HKCR\\CLSID\\$c" /f /reg:64 >/dev/null 2>&1; done
# The product's program running under its process name.
cp "$TB/dummy.exe" "$S/TabulaBusy.exe"
"${WR[@]}" "$S/TabulaBusy.exe" --sleep 120000 --mark "$(dos "$S/busy.mark")" &
wait_for 30 test -s "$S/busy.mark" || fail "TabulaBusy.exe did not start"
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "install exit code"
"${WR[@]}" "$TB/proccount.exe" TabulaBusy.exe; busy_left=$?
"${WR[@]}" "$TB/svcstate.exe" QingtianSvc > "$S/svc.txt"
tr -d '\r' < "$NETSH_LOG" > "$S/netsh.txt" 2>/dev/null
run_rows install

# A windowed install over it to the completion page; its start button starts
# the main program, which notes its command line and its parent.
# start_main NAME: that run of $INSTALLER; sets parent.
start_main() {
  rm -f "$S/started.txt" "$S/parent.txt"
  # (Also from the environment: the desktop shell's start hands no parameters on.)
  export ZIN_DUMMY_MARK="$(dos "$S/started.txt")" ZIN_DUMMY_PARENT="$(dos "$S/parent.txt")"
  start_installer "$S/$1.rc"
  click BtnInstall
  wait_for 120 visible VertCompleteView || fail "$1: completion page not shown"
  click BtnStart
  wait_gone 30
  check_eq "$(tr -d '\r\n' < "$S/$1.rc")" 0 "$1: exit code of the windowed install"
  wait_for 20 test -s "$S/parent.txt" || fail "$1: main program not started"
  unset ZIN_DUMMY_MARK ZIN_DUMMY_PARENT
  parent="$(head -1 "$S/parent.txt" 2>/dev/null | tr -d '\r\n')"
}
start_main complete
run_rows complete
# The same product, started through the desktop shell.
INSTALLER="$P/out-shell/TabulaSetup.exe"
start_main shell
run_rows shell
INSTALLER="$SETUP"

# BeforeInit of the shipped install chunk with the packaged configuration.
cp "$ZIN_SOURCE/tests/config/cv_beforeinit.lua" "$ZIN_SOURCE/scripts/common.lua" "$ZIN_SOURCE/scripts/instscript.lua" "$S/"
n=0
for r in "${rows[@]}"; do
  IFS='|' read -r name kind setting check <<<"$r"
  [[ $kind == script ]] || continue
  host=h.exe args=() want=()
  for w in $check; do
    case "$w" in host=*) host="${w#host=}" ;; args=*) args+=("${w#args=}") ;; *) want+=("$w") ;; esac
  done
  n=$((n + 1))
  cp "$TB/luahost.exe" "$S/$host"
  names="$(printf '%s\n' "${want[@]}" | sed 's/=.*//' | paste -sd,)"
  rm -f "$S/out$n"
  ZIN_OUT="$(dos "$S/out$n")" ZIN_CFG_PATCH="$setting" ZIN_CV_NAMES="$names" "${WR[@]}" "$S/$host" \
    "$(dos "$S/cv_beforeinit.lua")" "$(dos "$P/config.lua")" "$(dos "$S/instscript.lua")" "${args[@]}" >/dev/null 2>"$S/err$n"
  if [[ ${want[0]} == exits ]]; then
    [[ ! -e $S/out$n ]] || fail "$name: BeforeInit went on"
    continue
  fi
  for e in "${want[@]}"; do
    grep -qxF -- "$e" "$S/out$n" 2>/dev/null || fail "$name: want $e, got $(grep "^${e%%=*}=" "$S/out$n" 2>/dev/null) $(head -c 200 "$S/err$n")"
  done
done

# The skin tool on its own: a square code picture of an address.
printf '{ %s }\n' "$(for r in "${rows[@]}"; do IFS='|' read -r _ kind setting _ <<<"$r"; [[ $kind == skintool ]] && echo "$setting"; done | paste -sd,)" > "$S/inputs.json"
python3 "$ZIN_SOURCE/skin/mkskin.py" --src "$ZIN_SOURCE/skin/src" --work "$S/skinwork" --zip "$S/tool.zip" \
  --ico "$S/tool.ico" --name Tabula --inputs "$S/inputs.json" || fail "skin tool failed"
for r in "${rows[@]}"; do
  IFS='|' read -r n kind _ check <<<"$r"
  [[ $kind == skintool ]] || continue
  unzip -l "$S/tool.zip" | grep -qF "$check" || fail "$n: no $check in the package"
done

# What the product made while it ran: a run-time file, an empty data folder,
# the run key.
printf 'x' > "$T_UNIX/cache.tmp"; mkdir -p "$T_UNIX/userdata"
wine reg add "$RUN_KEY\\TabulaRunKey" /v x /t REG_SZ /d y /f >/dev/null 2>&1
# The windowed uninstall: confirmation with the user-data option, the
# feedback page (a reason ticked, sent), the done page.
pending_clear
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/urc")" "$T_DIR\\Uninstall.exe" &
run=$!
feedback_page=none
upage VertConfirmView || fail "no confirmation page"
uvisible CheckClearData || fail "no user-data option"
uclick BtnUninstall
# Whichever page comes after the run: the done page, or a feedback page first.
after_run() { uvisible VertDoneView || uvisible VertFeedbackView; }
wait_for 90 after_run || fail "no page after the uninstall"
if uvisible VertFeedbackView; then
  feedback_page=shown
  uselect CheckReason2
  uclick BtnSend
  upage VertDoneView || fail "no done page after the feedback"
fi
ufield LabelDone 2 > "$S/done.txt"
uclick BtnDone
ugone || fail "uninstaller window stayed after Done"
wait "$run"
pending_list > "$S/pending.txt"
run_rows uninstall
check_contains "$S/done.txt" "Tabula Rasa" "final box names the product"
"${WR[@]}" "$TB/pubapp.exe" --uninstall >/dev/null 2>&1

# What the report server received: "udp PORT TYPE kind=K app=A union=U" for
# a datagram, "http PORT PATH" for a request, "feedback come_from=.. content_ids=.."
# for a feedback body.
stat_stop
python3 - "$STAT_OUT" > "$S/reports.txt" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    e = json.loads(line)
    if e.get("kind") == "udp":
        b = json.loads(e["body"])
        print("udp %s %s kind=%s app=%s union=%s" % (e["port"], b.get("type"), b.get("kind"), b.get("app"), b.get("union")))
    elif e.get("kind") == "http":
        print("http %s %s" % (e["port"], e["path"]))
        if e["path"].endswith("/feedback"):
            b = json.loads(e["body"])
            print("feedback come_from=%s content_ids=%s" % (b.get("come_from"), b.get("content_ids")))
PY
run_rows report

# A 32-bit system: a prefix of its own, the silent install registers the
# 32-bit shell extension (and neither 64-bit one); the 64-bit system above
# registered only those.
wine reg query 'HKCR\CLSID\{6C1B8E52-4D3A-4F0B-9E47-2A8D5C7F1B31}' /reg:32 >/dev/null 2>&1 &&
  fail "64-bit system: the 32-bit shell extension registered"
P32_NAME="tmp/config_values32-$$"
P32="$ZIN_BUILD/wine/$P32_NAME"
trap 'WINEARCH=win32 WINEPREFIX="$P32" wineserver -k 2>/dev/null; rm -rf "$P32"' EXIT
# (Wine's null display driver: a silent install shows no window, and the
# prefix's desktop stays off this test's X screen.)
ZIN_WINEARCH=win32 bash "$ZIN_SOURCE/tests/wine/mkprefix.sh" "$ZIN_BUILD" null "$P32_NAME" > "$S/p32.log" 2>&1 ||
  { cat "$S/p32.log" >&2; fail "no 32-bit prefix"; finish; }
WINEPREFIX="$P32" ZIN_WINEARCH=win32 "${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "install exit code on a 32-bit system"
run_rows x86
for c in "${SHELL_CLSIDS[@]}"; do
  w32 reg query "HKCR\\CLSID\\$c" >/dev/null 2>&1 && fail "32-bit system: 64-bit shell extension $c registered"
done
finish
