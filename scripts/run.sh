#!/usr/bin/env bash
# The run command: install what is missing, build, and start the host with the sample service.
# The build's progress goes to a log file (build/run-build.log), named in one line; its last
# lines are shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
mkdir -p build
BUILD_LOG=build/run-build.log
echo "Building into build/ (progress in $BUILD_LOG)..."
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVINEL_SANITIZE=ON \
         -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" &&
       cmake --build build -j "$(nproc)"; } >"$BUILD_LOG" 2>&1; then
  tail -n 30 "$BUILD_LOG" >&2
  echo "The build failed; the whole of its output is in $BUILD_LOG." >&2
  exit 1
fi
# The build is the test command's AddressSanitizer build: leaks are still reported at exit, but
# not the table of suppressed ones (the web engine's own), which means nothing to a user.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
exec bash scripts/demo-host.sh
