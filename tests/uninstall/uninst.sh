# Shared steps of the uninstaller tests (source after lib.sh and zelvo.sh).
SESSION_KEY='HKLM\System\CurrentControlSet\Control\Session Manager'
pending_clear() { wine reg delete "$SESSION_KEY" /v PendingFileRenameOperations /f >/dev/null 2>&1; }
# The files and folders scheduled for deletion at reboot, one Windows path a line.
pending_list() {
  wine reg query "$SESSION_KEY" /v PendingFileRenameOperations 2>/dev/null | iconv -f GBK -t UTF-8 \
    | tr -d '\r' | sed -n 's/.*REG_MULTI_SZ *//p' | sed 's/\\0/\n/g' | sed 's/^\\??\\//' | grep -v '^$'
}
# check_left_scheduled LABEL UNIX_DIR WINDOWS_DIR PENDING_FILE: every file still in
# an install folder after the uninstall is scheduled for deletion at reboot.
check_left_scheduled() {
  local f
  [[ -e $2 ]] || return 0
  pending_list > "$4"
  while IFS= read -r f; do
    grep -qiF "$3\\${f//\//\\}" "$4" || fail "$1: left in the install folder, not scheduled: $f"
  done < <(cd "$2" && find . -type f | sed 's|^\./||')
}
