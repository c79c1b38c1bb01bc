#!/usr/bin/env bash
# Renders every icon file from artwork.svg. The results are committed, so a build needs
# none of these tools; run this after changing the drawing, then commit what changed.
#   apt-get install librsvg2-bin icoutils icnsutils imagemagick
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

render() {  # size, output
    rsvg-convert --width "$1" --height "$1" --format png artwork.svg --output "$2"
}

for size in 16 24 32 48 64 128 256 512; do
    render "$size" "$work/$size.png"
done

cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png

# The Windows icon group: PNG-compressed 32-bit images, the 32-pixel one first, as the
# executable's icon resource lists them.
icotool --create --output icon.ico \
    --raw="$work/32.png" --raw="$work/16.png" --raw="$work/24.png" \
    --raw="$work/48.png" --raw="$work/64.png" --raw="$work/256.png"

png2icns icon.icns "$work/16.png" "$work/32.png" "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null

# The default window icon the shell compiles in: 32x32 RGBA, not premultiplied, rows from
# the top, exactly the pixels of the 32-pixel image above.
convert 32x32.png -depth 8 RGBA:32x32.rgba
test "$(stat -c %s 32x32.rgba)" -eq 4096
