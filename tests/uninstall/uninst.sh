# Shared steps of the uninstaller tests (source after lib.sh and zelvo.sh).
SESSION_KEY='HKLM\System\CurrentControlSet\Control\Session Manager'
pending_clear() { wine reg delete "$SESSION_KEY" /v PendingFileRenameOperations /f >/dev/null 2>&1; }
# The files and folders scheduled for deletion at reboot, one Windows path a line.
pending_list() {
  wine reg query "$SESSION_KEY" /v PendingFileRenameOperations 2>/dev/null | iconv -f GBK -t UTF-8 \
    | tr -d '\r' | sed -n 's/.*REG_MULTI_SZ *//p' | sed 's/\\0/\n/g' | sed 's/^\\??\\//' | grep -v '^$'
}
