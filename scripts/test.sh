#!/usr/bin/env bash
# Builds and runs the whole suite twice, a Release build, then one with ASan and UBSan; then
# tirdump's and the core's tests once more with ThreadSanitizer, for their threads.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
stage "packages" scripts/deps.sh test

jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON

export QT_QPA_PLATFORM=offscreen
# Tests pin their own regional settings; this keeps anything unpinned off the machine's locale.
export LC_ALL=C.UTF-8

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTIRVIEW_WERROR=$werror >/dev/null
stage "Release: build" cmake --build build -j"$jobs"
stage "Release: tests" ctest --test-dir build --output-on-failure -j"$jobs"

# Line tables are all a sanitizer's report needs of debug information, at a fraction of its cost.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DTIRVIEW_SANITIZE=ON \
  -DTIRVIEW_BENCH=OFF -DTIRVIEW_WERROR=$werror >/dev/null
stage "ASan+UBSan: build" cmake --build build-asan -j"$jobs"
# Qt's own libraries are not instrumented; leaks inside them are not ours to chase.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  stage "ASan+UBSan: tests" ctest --test-dir build-asan --output-on-failure -j"$jobs"

# tirdump's and the core's tests (the core packs loaded records and shares large searches
# on threads of its own): Qt is not instrumented, the viewer is not built. Line tables are all
# its reports need of debug information. Without precompiled headers: with them GCC 12 sees
# out-of-bounds copies in the standard strings that its instrumented code cannot reach.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DTIRVIEW_TSAN=ON -DTIRVIEW_GUI=OFF \
  -DTIRVIEW_PCH=OFF -DTIRVIEW_BENCH=OFF -DTIRVIEW_WERROR=$werror >/dev/null
stage "TSan: build" cmake --build build-tsan -j"$jobs" --target cli_tests core_tests
TSAN_OPTIONS=halt_on_error=1 stage "TSan: tests" \
  ctest --test-dir build-tsan -L 'core|cli' --output-on-failure -j"$jobs"
