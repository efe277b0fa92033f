#!/usr/bin/env bash
# The set-up on a bare machine: a fresh Debian 12 root (minbase with make, git,
# ca-certificates and sudo, nothing else), a fresh clone of the game in it, then what a
# newcomer types there, timed:
#
#   1. `make play`: installs the game's packages only, builds the game alone and starts it.
#      The root has no display, so the start ends with the game's "no display" error; the
#      build is what is timed. Then no package of the tests' list may have been installed
#      by name, and nothing but the game may have been built.
#   2. `make test`: installs the tests' packages, builds everything and runs every test.
#      No test may fail, and none may be skipped (a skip here means a missing package).
#
#   tools/release_check.sh ROOT [REPO [REF]]
#
# ROOT is where the root is made (it must not exist yet, or be empty; keep it under /work
# or /tmp); REPO is the git repository to clone (default: the one holding this script) and
# REF what to check out (default: REPO's HEAD). Needs root (mmdebstrap, mount, chroot) and
# a Debian host; installs mmdebstrap when it is missing. The mounts are undone on exit,
# whatever happens; the root stays for a look (remove it with `rm -rf ROOT` once this
# script has ended). Logs: ROOT.play.log and ROOT.test.log. See docs/release-check.md.
set -euo pipefail

usage() {
    sed -n '13,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
if [ $# -lt 1 ] || [ $# -gt 3 ]; then usage; fi
case "$1" in -h | --help) usage ;; esac

if [ "$(id -u)" != 0 ]; then
    echo "release_check: run as root (mmdebstrap, mount and chroot need it)" >&2
    exit 2
fi

root=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=${2:-$(git -C "$here" rev-parse --show-toplevel)}
ref=${3:-$(git -C "$repo" rev-parse HEAD)}
suite=${RELEASE_CHECK_SUITE:-bookworm}

if [ -e "$root" ] && [ -n "$(ls -A "$root")" ]; then
    echo "release_check: $root is not empty; give a new folder" >&2
    exit 2
fi

mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" || echo "release_check: could not unmount ${mounted[i]}" >&2
    done
    mounted=()
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.0f", b - a }'; }
say() { printf '== %s\n' "$*"; }

# Puts the seconds since its start before every line it copies.
stamp() {
    local start=${EPOCHREALTIME/./} line t
    while IFS= read -r line; do
        t=$((${EPOCHREALTIME/./} - start))
        printf '%4d.%d | %s\n' $((t / 1000000)) $((t / 100000 % 10)) "$line"
    done
}
# The stamp of the first line of log $1 whose text matches the extended regex $2.
stamp_of() { sed -n -E "s#^ *([0-9]+)\.[0-9] \| $2.*#\1#p" "$1" | head -n 1; }

# Runs a command in the root as a fresh login would: root's usual PATH, nothing of ours.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        sh -c "$1"
}

if ! command -v mmdebstrap >/dev/null 2>&1; then
    say "installing mmdebstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null
fi

say "bare $suite root in $root"
start=$(now)
mmdebstrap --quiet --variant=minbase --include=make,git,ca-certificates,sudo "$suite" "$root"
say "root made in $(since "$start") s"

# The host's package sources stand in for those mmdebstrap wrote (the same mirror, once).
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
    rm -f "$root/etc/apt/sources.list"
fi
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# The root a mount point of its own: `ip netns exec` (the home-network tests) remounts it.
mount --bind "$root" "$root"
mounted+=("$root")
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
mount --rbind /sys "$root/sys"
mounted+=("$root/sys")
mount --make-rslave "$root/sys" # undoing it later must not reach the host's own
mount --rbind /dev "$root/dev"
mounted+=("$root/dev")
mount --make-rslave "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mounted+=("$root/tmp")

say "clone of $repo at $ref"
git clone --quiet --no-hardlinks "$repo" "$root/opt/q"
git -C "$root/opt/q" -c advice.detachedHead=false checkout --quiet "$ref"
git -C "$root/opt/q" log -1 --format='   %h %s'

# 1. make play
play_log="$root.play.log"
say "make play (log: $play_log)"
start=$(now)
set +e
in_root 'cd /opt/q && make play' 2>&1 | stamp >"$play_log"
play_status=${PIPESTATUS[0]}
set -e
play_time=$(since "$start")
play_built=$(stamp_of "$play_log" 'build/release/quorvane$')
play_installed=$(stamp_of "$play_log" 'cmake -S')
tail -n 3 "$play_log" | sed 's/^/   /'
# Only the start of the game may have failed (no display): the build must be complete...
if ! in_root 'cd /opt/q && make build >/dev/null 2>&1 && build/release/quorvane --version'; then
    echo "release_check: make play did not build the game (status $play_status)" >&2
    exit 1
fi
say "make play: ${play_built:-?} s to the game's start (packages ${play_installed:-?} s, the rest" \
    "the build); $play_time s in all; make's status $play_status (the game's start)"

# ... with nothing of the tests: no test package installed by name, no test program built.
test_packages=$(in_root "cd /opt/q && make -s --no-print-directory --eval 'show-tests: ; @echo \$(TEST_PACKAGES)' show-tests")
manual=$(in_root 'apt-mark showmanual')
leaked=""
for p in $test_packages; do
    if grep -qx "$p" <<<"$manual"; then leaked="$leaked $p"; fi
done
pulled=""
for p in $test_packages; do
    if in_root "dpkg-query -W -f='\${Status}' $p 2>/dev/null | grep -q 'ok installed'"; then
        pulled="$pulled $p"
    fi
done
built=$(cd "$root/opt/q/build/release" &&
    find . -type f -perm -u+x \( -name '*test*' -o -name '*bench*' -o -name 'quorvane-sim' \
        -o -name 'make_pictures' -o -name 'make_sounds' \) ! -path '*/CMakeFiles/*' | sort)
[ -z "$pulled" ] || say "test packages present as dependencies of the game's:$pulled"
if [ -n "$leaked" ] || [ -n "$built" ]; then
    [ -z "$leaked" ] || echo "release_check: make play installed test packages:$leaked" >&2
    [ -z "$built" ] || echo "release_check: make play built programs of the tests or tools: $built" >&2
    exit 1
fi

# 2. make test
test_log="$root.test.log"
say "make test (log: $test_log)"
start=$(now)
set +e
in_root 'cd /opt/q && make test' 2>&1 | stamp >"$test_log"
test_status=${PIPESTATUS[0]}
set -e
test_time=$(since "$start")
test_installed=$(stamp_of "$test_log" 'cmake -S')
test_built=$(stamp_of "$test_log" 'cd build/test && ctest')
summary=$(sed -n -E 's/^ *[0-9]+\.[0-9] \| ([0-9]+% tests passed.*)/\1/p' "$test_log" | tail -n 1)
skipped=$(grep -E '\((Skipped|Not Run|Disabled)\)' "$test_log" || true)
say "make test: $test_time s in all (packages ${test_installed:-?} s, build to" \
    "${test_built:-?} s, then the tests); status $test_status: ${summary:-no test summary}"
if [ "$test_status" != 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$test_log" | sed 's/^/   /'
    exit 1
fi
if [ -n "$skipped" ]; then
    echo "release_check: tests were skipped in the bare root:" >&2
    echo "$skipped" >&2
    exit 1
fi
say "release check passed: make play $play_time s, make test $test_time s"
