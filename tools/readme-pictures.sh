#!/usr/bin/env bash
# Remakes the README's pictures of the client (docs/pictures/): the login window, the launcher,
# the game window before and during a hand, and the login window's failure page, as a player
# meets them on the road tests against the demo operator, on a virtual X display. Needs a build (bash tlv.sh build) and ImageMagick's convert.
#   bash tools/readme-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TLV_ROAD_PICTURES="$work" xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/road_tests > "$work/road.log" 2>&1 ||
  { cat "$work/road.log"; exit 1; }
mkdir -p "$out"
names="login launcher game table failure"
for name in $names; do
  convert "$work/$name.png" -crop "$(cat "$work/$name.crop")" +repage "$out/$name.png"
done
echo "Pictures in $out/: $names"
