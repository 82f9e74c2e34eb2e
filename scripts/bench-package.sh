#!/usr/bin/env bash
# The signed update's download check beside sha256sum: a package of SIZE MiB (default
# 500) made as tools/package-check.cpp makes one (a signed app tree of incompressible
# files, zipped), then the updater's SHA-256 of the package and `sha256sum` of it, and
# the strict check of the unpacked tree (its signed list, then every file's SHA-256)
# and `sha256sum` of every file in it: warm cache, 5 alternating runs of each under
# /usr/bin/time, whole-process figures, medians compared. Goals: the package's digest
# in at most 1.2 × sha256sum's wall time, and peak memory flat in the package's size
# (the same digest of a tenth of the package peaks within 1 MiB of it). The digests
# must agree and the tree must pass its check.
# Usage: scripts/bench-package.sh [SIZE]   (needs twice SIZE free in $TMPDIR; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
size=${1:-500}
source "$root/scripts/lib/timing.sh"
tm_require sha256sum coreutils
"$root/scripts/build.sh" >/dev/null
tool=$build/bench/tavimo_package_check

work=$(mktemp -d "${TMPDIR:-/tmp}/tavimo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
key=$("$tool" make "$work" "$size")
package=$work/package.zip
head -c $((size * 1024 * 1024 / 10)) "$package" >"$work/tenth.zip"

echo "package:   $(du -h --apparent-size "$package" | cut -f1) ($(stat -c %s "$package") bytes); tree of $(find "$work/Tavimo+.app" -type f | wc -l) files"
echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== the package's digest"
tm_compare 5 "updater SHA-256" "exec '$tool' sha '$package'" sha256sum "exec sha256sum '$package'"
digestRatio=$tm_wall_ratio
peak=$tm_peak_a
echo "== the same on a tenth of the package"
tm_compare 5 "updater SHA-256" "exec '$tool' sha '$work/tenth.zip'" sha256sum "exec sha256sum '$work/tenth.zip'"
tenthPeak=$tm_peak_a
echo "== the strict check of the tree"
tm_compare 5 "tree check" "exec '$tool' verify '$work/Tavimo+.app' $key" "sha256sum of every file" \
  "cd '$work/Tavimo+.app' && find . -type f -print0 | xargs -0 sha256sum"

status=0
ours=$("$tool" sha "$package" | cut -d' ' -f1)
theirs=$(sha256sum "$package" | cut -d' ' -f1)
[ "$ours" = "$theirs" ] || { echo "FAIL: the digests differ ($ours, $theirs)"; status=1; }
"$tool" verify "$work/Tavimo+.app" "$key" || { echo "FAIL: the tree did not pass its check"; status=1; }
echo "peak memory: $peak KiB for the package, $tenthPeak KiB for a tenth of it"
awk -v r="$digestRatio" 'BEGIN { exit !(r <= 1.2) }' || { echo "MISSED: the digest above 1.2 × sha256sum's time"; status=1; }
[ $((peak - tenthPeak)) -le 1024 ] || { echo "MISSED: peak memory grows with the package"; status=1; }
exit $status
