#!/usr/bin/env bash
# tools/package.sh refuses incomplete or wrong arguments before building anything.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
out="$(scratch product-packagecli)"
pkg() { ZIN_PACKAGE_BUILD="$out/build" bash "$ZIN_SOURCE/tools/package.sh" "$@" > "$out/o.txt" 2> "$out/e.txt"; echo $?; }
mkdir -p "$out/payload" && echo x > "$out/payload/a.txt" && echo 'global_version = "1.0.0.1"' > "$out/cfg.lua"
# arguments | exit code | message
cases=(
  "--payload $out/payload --config $out/cfg.lua|2|--out is required"
  "--config $out/cfg.lua --out $out/x.exe|2|--payload must name a folder"
  "--payload $out/none --config $out/cfg.lua --out $out/x.exe|2|--payload must name a folder"
  "--payload $out/no/such/folder --config $out/cfg.lua --out $out/x.exe|2|--payload must name a folder"
  "--payload $out/payload --out $out/x.exe|2|--config must name a file"
  "--payload $out/payload --config $out/none.lua --out $out/x.exe|2|--config must name a file"
  "--payload $out/payload --config $out/cfg.lua --out $out/x.exe --frobnicate|2|unknown option --frobnicate"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want msg <<<"$c"
  # shellcheck disable=SC2086
  check_eq "$(pkg $args)" "$want" "exit code: $args"
  check_contains "$out/e.txt" "$msg" "message: $args"
done
[[ -e $out/build || -e $out/x.exe ]] && fail "something was built or written"
check_eq "$(pkg --help)" 0 "--help"
check_contains "$out/o.txt" "--payload DIR" "usage text"
finish
