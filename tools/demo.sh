#!/usr/bin/env bash
# Builds everything, then installs the demo product silently under Wine and
# shows what was installed: files, registry values, shortcuts, the service and
# the report the local statistics server received.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZIN_BUILD_DIR:-$root/build}"
bash "$root/tools/build.sh" || exit 1
export ZIN_BUILD="$build" ZIN_SOURCE="$root"
source "$root/tests/wine/env.sh"
export WINEPREFIX="$build/wine/demo"
setup="$build/ZelvoSetup.exe"
[[ -f $setup ]] || { echo "demo: $setup was not built" >&2; exit 1; }

echo "== fresh demo prefix: $WINEPREFIX"
bash "$root/tests/wine/mkprefix.sh" "$build" null demo >/dev/null
wineserver -p 2>/dev/null; wine cmd /c exit >/dev/null 2>&1

out="$build/demo"; rm -rf "$out"; mkdir -p "$out"
cd "$build"  # a folder Wine can see (drive D:)
python3 "$root/tests/servers/statserver.py" "$out/reports.jsonl" --seconds 120 &
srv=$!
for _ in $(seq 100); do [[ -f $out/reports.jsonl.ready ]] && break; sleep 0.05; done

echo "== silent install: ZelvoSetup.exe /InstallSlience true"
start=$(date +%s.%N)
wine "$setup" /InstallSlience true
rc=$?
echo "exit code $rc, $(echo "$(date +%s.%N) - $start" | bc) s"

path="$(wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Zelvo' /v InstallLocation /reg:32 2>/dev/null \
        | tr -d '\r' | awk -F'REG_SZ' '/InstallLocation/ {sub(/^[ \t]+/, "", $2); print $2}')"
echo "== installed into: ${path:-<not recorded>}"
if [[ -n $path ]]; then
  udir="$(winepath -u "$path" 2>/dev/null)"
  (cd "$udir" && find . -type f | sort | while read -r f; do printf '  %-28s %10s bytes\n' "${f#./}" "$(stat -c %s "$f")"; done)
fi
echo "== registry"
# (reg prints in the console code page, 936 here)
regq() { wine reg query "$@" 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r'; }
for k in 'HKLM\SOFTWARE\Zelvo' 'HKCU\SOFTWARE\Zelvo' 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Zelvo'; do
  echo "  $k"; regq "$k" /reg:32 | grep REG_ | sed 's/^/  /'
done
regq 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Zelvo | grep REG_ | sed 's/^/  Run: /'
echo "== shortcuts"
find "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/ProgramData" -name '*.lnk' 2>/dev/null | sed "s|$WINEPREFIX/drive_c|  C:|"
echo "== service ZelvoSvc"
wine "$build/tests/svcstate.exe" ZelvoSvc 2>/dev/null | sed 's/^/  /' || echo "  (no service query helper)"
echo "== log (Install_$(date +%Y-%m-%d).log)"
log="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
[[ -f $log ]] && iconv -f GBK -t UTF-8 "$log" 2>/dev/null | tail -n 15 | sed 's/^/  /'
echo "== reports received by the local statistics server"
sleep 1; touch "$out/reports.jsonl.stop"; wait "$srv" 2>/dev/null
[[ -f $out/reports.jsonl ]] && sed 's/^/  /' "$out/reports.jsonl" || echo "  (none)"
wineserver -k 2>/dev/null
exit $rc
