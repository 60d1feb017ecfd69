#!/usr/bin/env bash
# BeforeInit of the shipped install chunk: command-line switches and installer
# file-name tags, as a table of cases.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_switches)"
cp "$ZIN_BUILD/gen/scripts/global_var.lua" "$S/global_var.lua"
cp "$ZIN_SOURCE/scripts/instscript.lua" "$S/instscript.lua"
cp "$ZIN_SOURCE/scripts/common.lua" "$S/common.lua"
cp "$ZIN_SOURCE/tests/install/beforeinit.lua" "$S/beforeinit.lua"
zelvo_clean
n=0
# case NAME_OF_HOST PATCH EXPECTATIONS... -- ARGS...
case_() {
  local host="$1" patch="$2"; shift 2
  local expect=()
  while [[ $1 != -- ]]; do expect+=("$1"); shift; done
  shift
  n=$((n + 1))
  cp "$TB/luahost.exe" "$S/$host"
  ZIN_OUT="$(dos "$S/out$n")" ZIN_CFG_PATCH="$patch" "${WR[@]}" "$S/$host" "$(dos "$S/beforeinit.lua")" \
    "$(dos "$S/global_var.lua")" "$(dos "$S/instscript.lua")" "$@" >/dev/null 2>"$S/err$n"
  local rc=$?
  [[ $rc == 0 ]] || { fail "case $n ($host $*): exit $rc: $(head -c 300 "$S/err$n")"; return; }
  local e
  for e in "${expect[@]}"; do
    grep -qxF -- "$e" "$S/out$n" || fail "case $n ($host $* $patch): want $e, got $(grep "^${e%%=*}=" "$S/out$n")"
  done
}
P='C:\Program Files (x86)\Zelvo'
case_ h.exe "" global_ss_install=false global_install_path="$P" global_union_id=26330 \
      global_show_completewindow=true StartMenuShortcutChk=true global_startup_check=true -- 
case_ h.exe "" global_ss_install=true global_ss_run=true global_show_completewindow=false -- /s
case_ h.exe "" global_ss_install=true global_ss_run=true -- -s
case_ h.exe "global_enable_ss_install=false" global_ss_install=false global_show_completewindow=true -- /s
case_ h.exe "global_enable_ss_install=false" global_ss_install=true global_show_completewindow=false -- /sUpdate
case_ h.exe "" global_ss_install=true global_ss_run=false -- /srvUpdate
case_ h.exe "" is_upgrade=true global_show_completewindow=false -- /ForceUpdate
case_ h.exe "" is_upgrade=true global_show_completewindow=true -- /NormalUpdate
case_ h.exe "" global_union_id=26310 -- -uid=26310
case_ h.exe "" global_union_id=nil -- /uid:abc
case_ h.exe "" 'global_install_path=D:\Apps\Zelvo' -- '/path:D:\Apps\Zelvo'
# A configured false stays false; autostart follows it unless set itself.
case_ h.exe "global_startup_check=false" global_startup_check=false ShouldStartWithWindowsChk=false --
case_ h.exe "global_startup_check=nil" global_startup_check=true ShouldStartWithWindowsChk=true --
case_ h.exe "global_startup_check=false;ShouldStartWithWindowsChk=true" ShouldStartWithWindowsChk=true --
case_ h.exe "DesktopShortcutChk=false;StartMenuShortcutChk=false;InstallSearchServer=false" DesktopShortcutChk=false \
      StartMenuShortcutChk=false InstallSearchServer=false --
case_ h.exe "global_need_disk_space=nil" global_need_disk_space=20048128 --
case_ h.exe "global_show_completewindow=false" global_show_completewindow=false --
# File-name tags (the tag part of the host's own name).
case_ 'ZelvoSetup@st.exe' "" global_ss_install=true global_ss_run=true --
case_ 'ZelvoSetup@stt.exe' "" global_ss_install=true global_ss_run=false --
case_ 'zelvosetup@ST.exe' "" global_ss_install=true global_ss_run=true --
case_ 'ZelvoSetup@smc.exe' "" StartMenuShortcutChk=true -- 
case_ 'ZelvoSetup@smc.exe' "" StartMenuShortcutChk=false global_ss_install=true -- /s
case_ 'ZelvoSetup@st@smc@dtc@swc@ssc.exe' "" StartMenuShortcutChk=false DesktopShortcutChk=false \
      ShouldStartWithWindowsChk=false InstallSearchServer=false --
case_ 'ZelvoSetup@smo@smc.exe' "" StartMenuShortcutChk=false -- /s
case_ 'ZelvoSetup@st.exe' "global_enable_ss_install=false" global_ss_install=false --
# The union id in the file name, only when enabled.
case_ 'Zelvo_26310_x.exe' "global_disable_analyze_params_from_file_name=false" global_union_id=26310 replace_union_id=26310 --
case_ 'ZELVO_26310_x.exe' "global_disable_analyze_params_from_file_name=false" global_union_id=26310 --
case_ 'Zelvo_26399_x.exe' "global_disable_analyze_params_from_file_name=false" global_union_id=26330 --
# The channel range is the configuration's: without one any whole id is taken.
case_ 'Zelvo_26399_x.exe' "global_disable_analyze_params_from_file_name=false;global_filename_union_id_max=nil" global_union_id=26399 --
case_ 'Zelvo_5_x.exe' "global_disable_analyze_params_from_file_name=false;global_filename_union_id_min=6" global_union_id=26330 --
case_ 'Zelvo_26310_x.exe' "" global_union_id=26330 --
case_ 'Zelvo_26310.exe' "global_disable_analyze_params_from_file_name=false" global_union_id=26330 --
finish
