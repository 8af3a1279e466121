#!/usr/bin/env bash
# Installs what is missing, builds the browser and starts it, optionally with
# one or more addresses: ./run.sh [address ...]
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF -DTARNEL_BENCH=OFF -DTARNEL_WERROR=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/tarnel "$@"
