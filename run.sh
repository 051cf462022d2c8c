#!/usr/bin/env bash
# Installs what is missing, builds, and starts the panel wired to a simulated adapter.
# To run the panel on a real port instead, see the README.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kamera kamera-adapter
exec tools/demo build
