# The VERSIONINFO block of a resource script, one home for the installer, the
# uninstaller and the product's programs (Chinese string table, Unicode).
# Values are single arguments, so a text with ";" stays whole.

# zin_version_value(<var> <key> <value>): appends one string value line to <var>.
function(zin_version_value var key value)
  string(REPLACE "\"" "\"\"" value "${value}")
  set(${var} "${${var}}      VALUE \"${key}\", \"${value}\"\n" PARENT_SCOPE)
endfunction()

# zin_versioninfo(<out-var> <a.b.c.d> <VFT_APP|VFT_DLL> <value lines>)
function(zin_versioninfo var version type lines)
  string(REPLACE "." "," vcomma "${version}")
  set(${var} "1 VERSIONINFO
FILEVERSION ${vcomma}
PRODUCTVERSION ${vcomma}
FILEOS VOS_NT_WINDOWS32
FILETYPE ${type}
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"080404b0\"
    BEGIN
${lines}    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x804, 1200
  END
END
" PARENT_SCOPE)
endfunction()
