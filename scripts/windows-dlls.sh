#!/usr/bin/env bash
# Fails when a Windows executable needs a DLL that Windows itself does not have: the programs
# ship alone, so the C++ runtime and Qt must be linked in.
set -euo pipefail
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|winmm|ws2_32|uxtheme|dwmapi|shlwapi|version|netapi32|userenv|msvcrt|setupapi|wtsapi32|d3d9|d3d11|d3d12|dxgi|dwrite|opengl32|authz|mpr|rpcrt4|winspool\.drv|crypt32|bcrypt|shcore|ntdll|secur32|psapi|dbghelp|iphlpapi|api-ms-win-.*)\.dll$'
status=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
  foreign=$(grep -Ev "$system" <<<"$dlls" || true)
  if [ -n "$foreign" ]; then
    echo "$exe needs DLLs that Windows does not have: $(echo $foreign)" >&2
    status=1
  else
    echo "$(basename "$exe"): $(echo $dlls)"
  fi
done
exit $status
