#!/bin/sh
# Renders every screen of the game to PNG files through quorvane-sim: the menu with each
# entry framed, help, battle frames (every cell kind, flame piece and stage, both players in
# all four facings, a death), the pause band and the three round banners.
#
#   tools/gallery.sh [OUTDIR]       default OUTDIR: build/gallery
#
# QUORVANE_SIM names the quorvane-sim to use; without it the simulator is built in
# build/tools (it needs libsdl2-image-dev, which `make test` installs). With ImageMagick
# present, flame-stages.png and gallery.png (a contact sheet) are made from the shots as well.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/gallery"}
sim=${QUORVANE_SIM:-}

if [ -z "$sim" ]; then
    cmake -S "$root" -B "$root/build/tools" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TOOLS=ON \
        -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF >/dev/null
    cmake --build "$root/build/tools" --target quorvane-sim -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
    sim="$root/build/tools/sim/quorvane-sim"
fi
case "$sim" in
/*) ;;
*) sim="$(pwd)/$sim" ;;
esac

mkdir -p "$out"
out=$(cd "$out" && pwd)

# Each script writes its shots into the folder given with --shots, and nowhere else.
for script in screens battle; do
    "$sim" --shots "$out" "$root/tools/gallery/$script.sim" >/dev/null
done

shots="menu-1 menu-2 menu-3 help
facing-down facing-up facing-left facing-right
stage-13 stage-11 stage-9 stage-7 stage-5 stage-3 stage-1
pause death-0 death-4 death-8 death-11 header-1-0 banner-0 banner-1 banner-2"
for shot in $shots; do
    if [ ! -s "$out/$shot.png" ]; then
        echo "gallery: $shot.png was not written" >&2
        exit 1
    fi
done

if command -v convert >/dev/null 2>&1 && command -v montage >/dev/null 2>&1; then
    # One blast, cells (7, 7) to (11, 11), through its seven stages, at twice the size.
    (cd "$out" && convert stage-13.png stage-11.png stage-9.png stage-7.png stage-5.png \
        stage-3.png stage-1.png -crop 80x80+112+142 +repage +append -scale 200% \
        flame-stages.png)
    (cd "$out" && montage menu-1.png menu-2.png menu-3.png help.png facing-down.png \
        facing-up.png facing-left.png facing-right.png stage-5.png pause.png death-4.png \
        banner-0.png banner-1.png banner-2.png -tile 7x -geometry +4+4 -background '#202020' \
        gallery.png)
fi

echo "gallery: $(ls "$out"/*.png | wc -l) pictures in $out"
