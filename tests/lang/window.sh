#!/usr/bin/env bash
# The installer window with global_language = "auto", on an X screen: on a
# user's English machine (PREFIX stock) every page speaks English, in our
# Chinese prefix (PREFIX x11) Chinese; every text drawn whole (text_ink.sh).
#   window.sh en-US|zh-CN
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch lang_window_$ZIN_PREFIX_KIND)"
case "$1" in
  en-US) cat > "$S/texts.tsv" <<'T'
0	BtnInstall	Install now
0	CheckLicence	I accept the
0	BtnLicenceLink	Licence Agreement
0	ShouldStartWithWindowsChk	Run Zelvo 看图 at startup
0	StartMenuShortcutChk	Add to the Start menu
1	LabelInstallValue	Installing*
2	BtnStart	Start now
T
  ;;
  zh-CN) cat > "$S/texts.tsv" <<'T'
0	BtnInstall	快速安装
0	CheckLicence	我已阅读并同意
0	StartMenuShortcutChk	创建开始菜单快捷方式
1	LabelInstallValue	安装中...*
2	BtnStart	立即体验
T
  ;;
  *) fail "usage: window.sh en-US|zh-CN"; finish ;;
esac
export ZIN_WX_LANG=auto INK_LANG="$1" INK_TEXTS="$S/texts.tsv"
exec bash "$ZIN_SOURCE/tests/window/text_ink.sh"
