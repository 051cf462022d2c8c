#!/usr/bin/env bash
# Installs what building and running need, builds, and starts the panel wired to a simulated
# adapter. To run the panel on a real port instead, see the README.
set -euo pipefail
# Both programs open windows: find that out before installing or building anything.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  again=$0
  [[ $again == */* ]] || again=./$again  # typed as "bash run.sh"
  echo "$0: no display (DISPLAY and WAYLAND_DISPLAY are empty); the demo opens two windows." >&2
  if command -v xvfb-run >/dev/null; then
    echo "Run it on a desktop, or on a virtual display: xvfb-run -a $again" >&2
  else
    echo "Run it on a desktop, or on a virtual display: apt-get install xvfb xauth," \
      "then xvfb-run -a $again" >&2
  fi
  exit 1
fi
cd "$(dirname "$0")"
scripts/install-deps run
echo "Configuring in build/ ..."
cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF >/dev/null
echo "Building kamera and kamera-adapter ..."
cmake --build build -j"$(nproc)" --target kamera kamera-adapter
exec tools/demo build
