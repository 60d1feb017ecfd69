# The texts of each page of the shipped skin and their colours, for ink.py.
# Source it. INK_PAGE<n>: KEY=RRGGBB checks of page n of TabMain.
INK="$ZIN_SOURCE/tests/stock/ink.py"
INK_PAGE0=(BtnInstall=ffffff CheckLicence=333333 BtnLicenceLink=51db9e EditInstallPath=333333
           ShouldStartWithWindowsChk=333333 StartMenuShortcutChk=333333)
INK_PAGE1=(LabelInstallValue=333333)
INK_PAGE2=(CompleteViewlabel=333333 '~扫码关注=333333' BtnStart=ffffff)
# ink_checks PAGE [LANGUAGE]: a check by a text's start takes that language's start.
ink_checks() {
  local v="INK_PAGE$1[@]" c
  for c in "${!v}"; do
    [[ ${2:-zh-CN} == en-US && $c == '~扫码关注='* ]] && c="~Scan to follow=${c#*=}"
    printf '%s\n' "$c"
  done
}
