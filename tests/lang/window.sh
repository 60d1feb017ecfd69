#!/usr/bin/env bash
# The installer window with global_language = "auto", on an X screen: on a
# user's English machine (PREFIX stock) every page speaks English, in our
# Chinese prefix (PREFIX x11) Chinese; every text drawn whole (text_ink.sh),
# and where the pictures carry texts (tagline, features, licence note, the
# progress slides, the completion title) the screen shows that language's
# pictures and not the other's.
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
# PAGE, its pictures (the progress page turns them), the places of their texts.
cat > "$S/pictures.tsv" <<'T'
0	Image/BkViewInit.png	186,132,394,58 100,432,400,18
1	Image/InstallBk0.png Image/InstallBk1.png Image/InstallBk2.png	60,166,480,60
2	Image/BkViewComplete.png	274,78,200,30
T
other=en-US; [[ $1 == en-US ]] && other=zh-CN
export ZIN_WX_LANG=auto INK_LANG="$1" INK_TEXTS="$S/texts.tsv" INK_PICTURES="$S/pictures.tsv" INK_OTHER_LANG="$other"
exec bash "$ZIN_SOURCE/tests/window/text_ink.sh"
