# Shared steps of the tests of the second product (source after tests/e2e/lib.sh
# and tests/install/zelvo.sh, whose registry helpers it uses).
Q_DIR='C:\Program Files (x86)\Qingtian'
Q_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/Qingtian"
Q_UKEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Qingtian'
Q_LM='HKLM\SOFTWARE\Qingtian'
Q_CU='HKCU\SOFTWARE\Qingtian'
Q_PROGRAMS="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/晴天笔记"
# One package build folder for these tests (they hold the package_build lock).
Q_PKG_BUILD="$ZIN_BUILD/tests/publisher/package-build"

# Makes the product in $1 (version $2) and packages it into $1/out/$3 with
# more options after that, from the product's folder as a publisher would
# (none of the build folder's targets is used). Exit code of tools/package.sh.
q_package() {
  local dir="$1" ver="$2" out="$3"; shift 3
  bash "$ZIN_SOURCE/tests/publisher/mkproduct.sh" "$dir" "$TB/pubapp.exe" "$ver" || return 1
  # Q_PREP: a command run in the product's folder before packaging
  if [[ -n ${Q_PREP:-} ]]; then (cd "$dir" && eval "$Q_PREP") || return 1; fi
  (cd "$dir" && ZIN_PACKAGE_BUILD="$Q_PKG_BUILD" bash "$ZIN_SOURCE/tools/package.sh" \
     --payload payload --config config.lua --out "out/$out" "$@" > package.out 2>&1)
  local rc=$?
  cat "$Q_PKG_BUILD/package.log" >> "$dir/build.log" 2>/dev/null
  ((rc == 0)) || cat "$dir/package.out" >&2
  return $rc
}

q_clean() {
  [[ -f $Q_UNIX/QingtianService.exe ]] && "${WR[@]}" "$Q_UNIX/QingtianService.exe" --uninstall >/dev/null 2>&1
  "${WR[@]}" "$TB/pubapp.exe" --uninstall >/dev/null 2>&1
  for k in "$Q_LM" "$Q_CU" "$Q_UKEY"; do wine reg delete "$k" /f /reg:32 >/dev/null 2>&1; done
  wine reg delete "$RUN_KEY" /v Qingtian /f >/dev/null 2>&1
  rm -rf "$Q_UNIX" "$Q_PROGRAMS"
}

# reg_dump KEY -> "NAME TYPE DATA" lines of one key (32-bit view), sorted
reg_dump() {
  wine reg query "$1" /reg:32 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r' \
    | sed -n 's/^    \([^ ].*\)$/\1/p' | sed 's/    / /; s/    / /' | LC_ALL=C sort
}

# The files of the payload, as "SIZE SHA256 PATH" lines, for comparisons.
tree_sums() {
  (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r f; do
     printf '%s %s %s\n' "$(stat -c %s "$f")" "$(sha256sum < "$f" | cut -c1-64)" "$f"; done)
}

# Runs the installed uninstaller silently ($1: a scratch folder for its exit
# code) and checks that nothing of the product is left.
q_uninstall() {
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$1/urc")" "$Q_DIR\\Uninstall.exe" /S
  check_eq "$(tr -d '\r\n' < "$1/urc")" 0 "uninstaller exit code"
  "${WR[@]}" "$TB/svcstate.exe" QingtianSvc > "$1/svc_after.txt"
  check_contains "$1/svc_after.txt" "MISSING" "service removed"
  local k
  for k in "$Q_LM" "$Q_CU" "$Q_UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
  check_eq "$(reg_value "$RUN_KEY" Qingtian)" "" "autostart value removed"
  [[ ! -e $Q_PROGRAMS ]] || fail "start-menu folder left"
  [[ ! -e $Q_UNIX ]] || [[ -z "$(find "$Q_UNIX" -type f)" ]] ||
    fail "files left after the uninstall: $(find "$Q_UNIX" -type f | head -3)"
}
