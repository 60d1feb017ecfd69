#!/usr/bin/env bash
# Makes the second test product, as a publisher keeps it: DIR/payload (the
# product's files) and DIR/config.lua (its configuration).
#   mkproduct.sh DIR PROGRAM.exe [VERSION]
# PROGRAM.exe is the product's program (tests/publisher/pubapp.cpp), shipped
# as the main program and as the service program.
set -euo pipefail
d="$1" prog="$2" ver="${3:-3.1.0.7}"
rm -rf "$d/payload"
mkdir -p "$d/payload/文档" "$d/payload/数据/图库/2026" "$d/payload/data/a/b/c"
cp "$prog" "$d/payload/Qingtian.exe"
cp "$prog" "$d/payload/QingtianService.exe"
printf '晴天笔记 使用说明\r\n' > "$d/payload/文档/说明.txt"
: > "$d/payload/空文件.dat"
printf 'deep\n' > "$d/payload/data/a/b/c/deep.txt"
# Media as a product ships it: a small compressed picture.
python3 - "$d/payload/数据/图库/2026/示例 图片.png" <<'PY'
import struct, sys, zlib
w = h = 64
raw = b"".join(b"\0" + bytes(v for x in range(w) for v in (x * 4 % 256, y * 4 % 256, (x ^ y) * 4 % 256))
              for y in range(h))
def chunk(t, b):
    return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
find "$d/payload" -exec touch -h -d "2026-03-01 08:00:00 UTC" {} +
cat > "$d/config.lua" <<CFG
-- 晴天笔记: the configuration of the product's installer.
global_install_basepath = "Qingtian"
global_union_id = 26001
global_app_id = 77
global_version = "$ver"
global_product_name = "晴天笔记"
global_shortcut_name = "晴天"
global_product_name_inner = "Qingtian"
global_company_name = "晴天软件"
global_legalcopyright = "Copyright (C) 2026 晴天软件"
global_main_app_name = "Qingtian.exe"
global_main_app_name_inner = "Qingtian.exe"
global_licence_url = "https://qingtian.example/licence.html"
global_main_wnd_cls = "QingtianMainWindow"
global_uninst_sub_key = "SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Qingtian"
global_reg_sub_key = "SOFTWARE\\\\Qingtian"
global_reg_run_key = "SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\\\\Qingtian"
global_show_completewindow = true
global_startuseexplorer_level = true
global_disable_analyze_params_from_file_name = true
global_enable_ss_install = true
global_service_app_name = "QingtianService.exe"
CFG
