#!/usr/bin/env bash
# The Windows build under Wine, on an X server and a Wine prefix of its own: core's, the
# platform's and tirdump's tests as Windows programs, tirdump.exe against the Linux tirdump,
# the viewer driven through its window, and the installer in and out again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
scripts/windows.sh

# The Linux programs the Windows ones are held against, and the slow disk Wine's reads meet.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
stage "Linux tirdump, tirgen and the read fault library" \
  cmake --build build -j"$(nproc)" --target tirdump tirgen read_fault

source tests/windows/session.sh
passed=0
failed=0
tier() {  # tier NAME COMMAND...: runs one tier and counts it
  echo "== $1"
  if stage "Windows: $1" "${@:2}"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}

export LC_ALL=C.UTF-8
# Now and then Wine fails to start one of many programs started at once, which then ends at once
# with no output: a test that failed is run once more, and its first failure stays in the log.
tier "unit tests under Wine" ctest --test-dir build-windows --output-on-failure -j"$(nproc)" \
  --repeat until-pass:2
tier "tirdump.exe against tirdump" tests/windows/tirdump_compare.sh build/bin build-windows/bin
tier "the viewer's window under Wine" tests/windows/desktop_test.sh build/bin build-windows/bin \
  build/tests/support/libread_fault.so
tier "installer in and out" tests/windows/installer_test.sh build-windows/tirview-*-setup.exe
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
