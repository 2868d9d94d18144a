#!/usr/bin/env bash
# The installer run silently puts the programs under Program Files, a Start-menu entry and the
# "Open with" entries in place; the uninstaller run silently takes every one of them away, and
# the prefix holds no file and no registry entry of the program afterwards, but the user's
# settings, which a silent uninstall keeps. On a Windows older than 10 it installs nothing.
#
# usage: installer_test.sh SETUP.EXE  (WINEPREFIX set up by the caller)
set -uo pipefail
setup=${1:?usage: installer_test.sh SETUP.EXE}
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=$root/scripts/wine-run.sh
failures=0
dir="$WINEPREFIX/drive_c/Program Files/tirview"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then echo "ok:   $1 ($3)"; else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}
files() { (cd "$WINEPREFIX/drive_c" && find . -path ./users -prune -o -path ./windows/temp -prune -o -print | sort); }
key() { "$wine" reg query "$1" >/dev/null 2>&1 && echo present || echo absent; }

wineserver -w
files >"$work/before"
# A Windows older than 10 is refused before anything is put in place.
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win7 /f >/dev/null 2>&1
wineserver -w
"$wine" "$setup" /S
check "Windows 7 refused" "2" "$?"
wineserver -w
check "nothing installed on Windows 7" "no" "$([ -e "$dir" ] && echo yes || echo no)"
# Wine's prefix says Windows 7 unless told otherwise.
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
wineserver -w

"$wine" "$setup" /S
wineserver -w
for f in tirview.exe tirdump.exe tirgen.exe README.md uninstall.exe; do
  check "installed $f" "yes" "$([ -f "$dir/$f" ] && echo yes || echo no)"
done
check "Start-menu entry" "yes" "$(ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/"*.lnk >/dev/null 2>&1 && echo yes || echo no)"
check "Open with for .buf" "present" "$(key 'HKLM\Software\Classes\.buf\OpenWithProgids')"
check "the open command" "present" "$(key 'HKLM\Software\Classes\tirview.buf\shell\open\command')"
check "an entry in the installed programs" "present" \
  "$(key 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tirview')"
# The prefix's registry file, the one looked at after the uninstall, has them too.
check "the registry file holds the entries" "yes" \
  "$([ "$(grep -ci 'tirview' "$WINEPREFIX/system.reg")" -gt 0 ] && echo yes || echo no)"
"$wine" "$dir/tirdump.exe" --version >"$work/version" 2>&1
check "the installed tirdump runs" "0" "$?"

# The user's settings, as the viewer leaves them: a silent uninstall keeps them.
"$wine" reg add 'HKCU\Software\tirview\TForm1' /v FormVersion /d 0 /f >/dev/null 2>&1
"$wine" "$dir/uninstall.exe" /S
wineserver -w
# The uninstaller copies itself out and goes on from there: wait until it has finished.
for _ in $(seq 600); do [ -e "$dir" ] || break; sleep 0.1; done
check "the uninstaller removed the folder within 60 s" "gone" "$([ -e "$dir" ] && echo there || echo gone)"
wineserver -w
files >"$work/after"
check "no file left behind" "" "$(diff "$work/before" "$work/after" | grep '^[<>]' | head -5 | tr '\n' ' ')"
check "no registry entry left behind" "0" "$(grep -ci 'tirview' "$WINEPREFIX/system.reg")"
check "the user's settings kept" "present" "$(key 'HKCU\Software\tirview\TForm1')"
"$wine" reg delete 'HKCU\Software\tirview' /f >/dev/null 2>&1
[ "$failures" -eq 0 ]
