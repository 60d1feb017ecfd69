#!/usr/bin/env bash
# Damaged skin packages, windowed and headless: the toolkit's box "加载资源文件失败：..."
# titled "Duilib" and exit code 1, or the window without the broken picture;
# never a crash.
source "$ZIN_SOURCE/tests/harden/lib.sh"
S="$(scratch harden_skins)"
harden_prefix
UI() { "${WR[@]}" "$TB/uidriver.exe" "$@"; }
# variant -> box | window (its controls there) | bare (the window without controls)
declare -A WANT=(
  [trunc]=box [inflate_layout]=box [bad_xml]=box [huge_entry]=box
  [inflate_image]=window [bad_image]=window [bad_svg]=window [huge_svg]=window [huge_png]=window
  [huge_layout]=window
)
shown=0 boxes=0
for v in trunc inflate_layout inflate_image bad_xml bad_image bad_svg huge_svg huge_png huge_layout huge_entry; do
  rm -f "$S/$v.rc" "$S/$v.box"
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/$v.rc")" "$(dos "$TB/harden/fx_skin_$v.exe")" &
  pid=$!
  got=none
  # The window class comes before its layout: a window counts once its controls
  # are there; the toolkit's box may still follow it.
  for _ in $(seq 60); do
    if UI box Duilib --timeout 1 --press OK --out "$(dos "$S/$v.box")" >/dev/null 2>&1; then got=box; break; fi
    if "${WR[@]}" "$TB/wintool.exe" dump CDlgInstall 2>/dev/null | grep -q '^EditInstallPath'; then
      got=window; break
    fi
    [[ -s $S/$v.rc ]] && break
  done
  # A window without controls is told apart: no variant may end there unnoticed.
  if [[ $got == none && ! -s $S/$v.rc ]] && UI wait CDlgInstall --timeout 1 >/dev/null 2>&1; then got=bare; fi
  if [[ $got == window || $got == bare ]]; then
    "${WR[@]}" "$TB/wintool.exe" syscmd CDlgInstall 61536 >/dev/null 2>&1
    UI gone CDlgInstall --timeout 20 >/dev/null 2>&1 || fail "$v: window did not close"
    (( shown++ ))
  fi
  if [[ $got == none && ! -s $S/$v.rc ]]; then
    fail "$v: neither window nor box"
    "${WR[@]}" "$TB/uidriver.exe" box Duilib --timeout 1 --press OK >/dev/null 2>&1
  fi
  wait "$pid"
  rc="$(tr -d '\r\n' < "$S/$v.rc" 2>/dev/null)"
  echo "$v: $got, exit code $rc"
  case "${WANT[$v]}:$got" in
    box:box)
      (( boxes++ ))
      check_eq "$rc" 1 "$v: exit code after the box"
      text="$(cat "$S/$v.box")"
      [[ $text == 加载资源文件失败：* ]] || fail "$v: box text '$text'" ;;
    window:window|bare:bare)
      [[ $rc =~ ^[0-9]+$ ]] && (( rc < 256 )) || fail "$v: exit code $rc after closing" ;;
    *) fail "$v: got $got (exit code $rc), want ${WANT[$v]}" ;;
  esac
done
harden_stop
echo "skins: ${#WANT[@]} packages, $shown windows shown, $boxes error boxes"
finish
