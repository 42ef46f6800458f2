#!/usr/bin/env bash
# Sets everything up, builds the headless game runner and the sample disc's sounds and plays the
# sticky variant's attract demo on the sample disc, printing the well as it goes. Arguments
# replace the demo's: for example
#   bash scripts/play.sh mcascade --players 4 --bot 7 --every 2000
#   bash scripts/play.sh sticky --demo --wav /tmp/sticky.wav      (the game's sound in a WAV file)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zvplay zv_sample_sounds >/dev/null
if [ $# -eq 0 ]; then
  set -- sticky --demo --every 200
fi
exec build/tools/zvplay "$@"
