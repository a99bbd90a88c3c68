#!/usr/bin/env bash
# The run command: install what is missing, build, and start the host with the sample service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVINEL_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
cmake --build build -j "$(nproc)"
exec bash scripts/demo-host.sh
