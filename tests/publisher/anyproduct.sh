#!/usr/bin/env bash
# A product unlike the demo, configured from README's worked example (no
# service, second program, shell extension, statistics, helper library or
# licence page; read-only, hidden, dot, empty and accented files), packaged
# with tools/package.sh and installed through its window in a stock prefix:
# every text of every page shows ink, no demo word or picture is in the
# skin, the files keep their attributes, autostart and both shortcuts are
# made, and the silent uninstall removes everything.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
source "$ZIN_SOURCE/tests/stock/inklib.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
[[ -n ${DISPLAY:-} ]] || { fail "no X screen for prefix kind $ZIN_PREFIX_KIND"; finish; }
S="$(scratch publisher_anyproduct)"
L_DIR='C:\Program Files (x86)\Lumen Photo'
L_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/Lumen Photo"
L_LM='HKLM\SOFTWARE\LumenPhoto' L_CU='HKCU\SOFTWARE\LumenPhoto'
L_UKEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\LumenPhoto'
L_PROGRAMS="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumen Photo"

# The product: the configuration is README's, word for word.
P="$S/lumen"
rm -rf "$P"; mkdir -p "$P/payload/Bilder/été 2026" "$P/payload/模型" "$P/payload/cache" "$P/payload/docs"
awk '/^   ```lua$/ { on = 1; next } on && /^   ```$/ { exit } on { sub(/^   /, ""); print }' \
  "$ZIN_SOURCE/README.md" > "$P/config.lua"
grep -q '^-- config.lua: Lumen Photo' "$P/config.lua" || fail "README has no worked configuration"
cp "$TB/pubapp.exe" "$P/payload/LumenPhoto.exe"
printf 'plage\n' > "$P/payload/Bilder/été 2026/plage à Nice.jpg"
head -c 16000000 /dev/urandom > "$P/payload/模型/模型 数据.bin"   # packed data: slow enough to see the progress page
: > "$P/payload/empty.dat"
printf 'theme=dark\n' > "$P/payload/.lumenrc"
printf 'thumbs\n' > "$P/payload/cache/thumbs.db"
printf 'Lumen Labs licence\n' > "$P/payload/docs/licence.txt"
chmod a-w "$P/payload/docs/licence.txt"
awk '/^   ```text$/ { on = 1; next } on && /^   ```$/ { exit } on { sub(/^   /, ""); print }' \
  "$ZIN_SOURCE/README.md" > "$P/payload.attributes"
python3 "$ZIN_SOURCE/tests/publisher/mkicon.py" "$P/lumen.ico" d2691e
(cd "$P" && ZIN_PACKAGE_BUILD="$Q_PKG_BUILD" bash "$ZIN_SOURCE/tools/package.sh" --payload payload \
   --config config.lua --icon lumen.ico --out out/LumenPhotoSetup.exe > package.out 2>&1) ||
  { cat "$P/package.out" >&2; fail "packaging README's example failed"; finish; }
INSTALLER="$P/out/LumenPhotoSetup.exe"
SKIN="$Q_PKG_BUILD/publisher/skin"

# The skin: the product's texts, none of the demo's.
unzip -p "$SKIN/skin.zip" Layout/Layout.xml > "$S/layout.xml" || fail "skin has no layout"
cat "$S/layout.xml" "$SKIN"/work/design/*.svg > "$S/skin-texts.txt"
for t in 扫码 公众号 看图 Zelvo zelvo 极速浏览 秒开大图 轻快 许可协议中的条款 'Tag="2000"'; do
  ! grep -qF -- "$t" "$S/skin-texts.txt" || fail "skin carries the demo's '$t'"
done
for t in 'Lumen Photo' 'Photos, quickly' 'Thank you for installing Lumen Photo'; do
  grep -qF -- "$t" "$S/skin-texts.txt" || fail "skin lacks the configured '$t'"
done
unzip -l "$SKIN/skin.zip" | grep -q 'Image/Icon.png' || fail "skin lacks the product's icon"
! unzip -l "$SKIN/skin.zip" | grep -q QuickMark || fail "skin has a completion picture nobody configured"

# check_page PAGE CHECKS...: screenshots until every text of the page shows ink (bounded).
check_page() {
  local page="$1" shot="$S/page$1.png" ox oy; shift
  "${WR[@]}" "$TB/skinshot.exe" "$(dos "$SKIN/skin.zip")" "$page" "$scale" "$(dos "$S/blank$page.png")" \
    --blank-texts >/dev/null || { fail "off-screen page $page without texts"; return; }
  for _ in $(seq 20); do
    read -r ox oy < <(WT origin CDlgInstall)
    dump > "$S/controls$page.tsv"
    /usr/bin/import -window root "$shot" 2>/dev/null &&
      python3 "$INK" "$shot" "$S/controls$page.tsv" --origin "$ox,$oy" --blank "$S/blank$page.png" \
        "$@" > "$S/ink$page.txt" 2>&1 && return
    sleep 0.5
  done
  fail "texts of page $page not drawn: $(grep -v '^ok' "$S/ink$page.txt" | tr '\n' ' ')"
}

start_installer "$S/rc"
UI wait CDlgInstall 'Lumen Photo安装' --timeout 5 || fail "window title is not the product's"
size="$(field VertInitView 6 | cut -d, -f3)"
scale=$(( ${size:-0} * 100 / 600 ))
(( scale >= 100 )) || fail "page width $size"
check_eq "$(field EditInstallPath 5)" "$L_DIR" "install path shown"
# No licence page configured: no licence box or link.
! visible CheckLicence || fail "licence box shown without a licence page"
! visible BtnLicenceLink || fail "licence link shown without a licence page"
visible CheckAutoStartup || fail "start-up box hidden"
check_page 0 BtnInstall=ffffff EditInstallPath=333333 CheckAutoStartup=333333 StartMenuShortcutChk=333333
click BtnInstall
wait_for 30 visible VertInstallView || fail "progress page not shown"
check_page 1 LabelInstallValue=333333
wait_for 120 visible VertCompleteView || fail "completion page not shown"
check_page 2 CompleteViewlabel=333333 CompleteTitle=333333 BtnStart=ffffff '~Thank you=333333'
check_eq "$(field CompleteViewlabel 2)" "Lumen Photo" "completion page names the product"
click BtnClose
wait_gone 30
check_eq "$(tr -d '\r\n' < "$S/rc")" 0 "exit code of the windowed install"

# Files, with the attributes the payload gave.
tree_sums "$P/payload" > "$S/want.txt"
tree_sums "$L_UNIX" | grep -v -e ' Uninstall.exe$' -e ' Uninst.dar[01]$' -e ' Uninst.rec$' > "$S/got.txt"
cmp -s "$S/want.txt" "$S/got.txt" || fail "installed files differ: $(diff "$S/want.txt" "$S/got.txt" | head -5)"
attrs() { wine cmd /c attrib "$L_DIR\\$1" 2>/dev/null | tr -d '\r' | sed 's/[A-Za-z]:\\.*//' | tr -d ' '; }
for c in "docs\\licence.txt|R" "cache\\thumbs.db|HS" ".lumenrc|H" "LumenPhoto.exe|"; do
  f="${c%|*}" want="${c#*|}" got="$(attrs "${c%|*}")"
  for ((k = 0; k < ${#want}; k++)); do
    [[ $got == *"${want:k:1}"* ]] || fail "$f: attribute ${want:k:1} missing (attrib: '$got')"
  done
  [[ -n $want || ( $got != *H* && $got != *R* && $got != *S* ) ]] || fail "$f: attributes '$got' nobody asked for"
done

# Registry and shortcuts: the product's names, autostart on by default.
{ reg_dump "$L_LM"; reg_dump "$L_CU"; reg_dump "$L_UKEY"; } > "$S/keys.txt"
! grep -qi -e zelvo -e 13000 -e 0x32c8 "$S/keys.txt" || fail "the product's keys carry a demo value: $(grep -i -e zelvo -e 0x32c8 "$S/keys.txt")"
check_eq "$(reg_value "$L_LM" OEMUnionId)" "REG_DWORD 0x1" "OEMUnionId is the configured channel"
check_eq "$(reg_value "$L_UKEY" Publisher)" "REG_SZ Lumen Labs" "publisher"
check_eq "$(reg_value "$RUN_KEY" LumenPhoto)" "REG_SZ \"$L_DIR\\LumenPhoto.exe\" /auto" "autostart value"
[[ -f "$DESKTOP_UNIX/Lumen Photo.lnk" ]] || fail "desktop shortcut missing (no helper library)"
[[ -f $L_PROGRAMS/Lumen\ Photo.lnk ]] || fail "start-menu shortcut missing"

# The silent uninstall removes everything, read-only and hidden files too.
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/urc")" "$L_DIR\\Uninstall.exe" /S
check_eq "$(tr -d '\r\n' < "$S/urc")" 0 "uninstaller exit code"
for k in "$L_LM" "$L_CU" "$L_UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
check_eq "$(reg_value "$RUN_KEY" LumenPhoto)" "" "autostart value removed"
[[ ! -e "$DESKTOP_UNIX/Lumen Photo.lnk" && ! -e $L_PROGRAMS ]] || fail "shortcuts left"
[[ ! -e $L_UNIX ]] || [[ -z "$(find "$L_UNIX" -type f)" ]] || fail "files left: $(find "$L_UNIX" -type f | head -3)"
# A second install, removed through the uninstaller's window: its pages speak
# of the product only, show no feedback page (no feedback address) and draw
# every text.
"${WR[@]}" "$INSTALLER" /InstallSlience true
check_eq "$?" 0 "second install (for the windowed uninstall)"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/urc2")" "$L_DIR\\Uninstall.exe" &
urun=$!
if upage VertConfirmView; then
  uninst_page_ink "$S/uninst" VertConfirmView "$(dos "$SKIN/skin.zip")" || fail "uninstall confirmation page went away"
  check_eq "$(ufield LabelConfirm 2)" "确定要卸载 Lumen Photo 吗？" "uninstall confirmation names the product"
  ! grep -qi -e zelvo -e 看图 "$S/uninst-VertConfirmView.tsv" || fail "the uninstaller's window carries a demo word"
  uclick BtnUninstall
  upage VertProgressView 20 && uninst_page_ink "$S/uninst" VertProgressView "$(dos "$SKIN/skin.zip")"
  after_run() { uvisible VertDoneView || uvisible VertFeedbackView; }
  wait_for 120 after_run || fail "no page after the uninstall"
  ! uvisible VertFeedbackView || { fail "a feedback page without a feedback address"; uclick BtnSkip; }
  upage VertDoneView 30 || fail "no uninstall done page"
  uninst_page_ink "$S/uninst" VertDoneView "$(dos "$SKIN/skin.zip")" || fail "uninstall done page went away"
  check_eq "$(ufield LabelDone 2)" "Lumen Photo 已成功从您的电脑中卸载。" "uninstall done page"
  uclick BtnDone
  ugone || fail "uninstaller window stayed after Done"
else
  fail "no uninstall confirmation page"
  "${WR[@]}" "$TB/uidriver.exe" close ZinUninstall >/dev/null 2>&1
fi
wait "$urun"
check_eq "$(tr -d '\r\n' < "$S/urc2")" 0 "windowed uninstaller exit code"
for k in "$L_LM" "$L_CU" "$L_UKEY"; do ! reg_key_exists "$k" || fail "key $k left after the windowed uninstall"; done
finish
