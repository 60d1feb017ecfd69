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
# The uninstaller's pages (Layout/Uninstall.xml), by page name.
INK_VertConfirmView=(LabelUninstTitle=333333 LabelConfirm=333333 CheckClearData=333333 BtnUninstall=ffffff
                     BtnCancel=666666)
INK_VertProgressView=(LabelUninstTitle=333333 LabelProgress=333333)
INK_VertFeedbackView=(LabelUninstTitle=333333 LabelFeedbackPrompt=333333 CheckReason1=333333 CheckReason2=333333
                      CheckReason3=333333 CheckReason4=333333 LabelSuggestion=333333 LabelContact=333333
                      BtnSend=ffffff BtnSkip=666666)
INK_VertDoneView=(LabelUninstTitle=333333 LabelDone=333333 BtnDone=ffffff)
UNINST_PAGES=(VertConfirmView VertProgressView VertFeedbackView VertDoneView)
# uninst_ink_checks PAGE: the checks of an uninstaller page.
uninst_ink_checks() { local v="INK_$1[@]"; printf '%s\n' "${!v}"; }
