#!/usr/bin/env bash
# The drive speed test (512 MB written with caching off and flushed, then read back)
# beside fio on the same file system: fio --rw=write and --rw=read, --bs=8M
# --size=512M --direct=1 --end_fsync=1, alternated three times in one run, medians
# compared. Goal: read and write within 15 % of fio's. A file system that refuses
# uncached I/O (tmpfs, some overlays) is reported as such: both then measure the cache.
# Usage: scripts/bench-drivespeed.sh [FOLDER]   (default $HOME/.cache; builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIMO_BUILD_DIR:-$root/build}
folder=${1:-$HOME/.cache}
command -v fio >/dev/null || { echo "fio is missing (apt-get install fio)"; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing (apt-get install python3)"; exit 2; }
mkdir -p "$folder"
"$root/scripts/build.sh" >/dev/null
tester=$build/bench/tavimo_drive_speed
scratch="$folder/.tavimo-fio.tmp"
trap 'rm -f "$scratch"' EXIT

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
direct=1
fioRun() {  # rw → MB/s
  fio --name=bench --filename="$scratch" --rw="$1" --bs=8M --size=512M --direct=$direct --end_fsync=1 \
      --output-format=json 2>/dev/null |
    python3 -c 'import json,sys; j=json.load(sys.stdin)["jobs"][0]; print("%.1f" % (j[sys.argv[1]]["bw_bytes"] / 1048576))' "$1"
}

oursW=() oursR=() fioW=() fioR=() note=""
for _ in 1 2 3; do
  read -r w r mode < <("$tester" "$folder"; echo)
  oursW+=("$w"); oursR+=("$r"); if [ "${mode:-}" = buffered ]; then
    direct=0 note=" (this file system refuses uncached I/O: both measure through the cache)"
  fi
  fioW+=("$(fioRun write)"); fioR+=("$(fioRun read)")
  rm -f "$scratch"
done
ow=$(printf '%s\n' "${oursW[@]}" | median); orr=$(printf '%s\n' "${oursR[@]}" | median)
fw=$(printf '%s\n' "${fioW[@]}" | median); fr=$(printf '%s\n' "${fioR[@]}" | median)
wr=$(awk -v a="$ow" -v b="$fw" 'BEGIN { printf "%.2f", a / b }')
rr=$(awk -v a="$orr" -v b="$fr" 'BEGIN { printf "%.2f", a / b }')

echo "folder:        $folder ($(df -T "$folder" | awk 'NR == 2 { print $1 ", " $2 }'))$note"
echo "speed test:    write ${oursW[*]} MB/s (median $ow); read ${oursR[*]} MB/s (median $orr)"
echo "fio:           write ${fioW[*]} MB/s (median $fw); read ${fioR[*]} MB/s (median $fr)"
echo "ratios:        write $wr, read $rr (goal 0.85 to 1.15)"
status=0
for r in "$wr" "$rr"; do
  awk -v r="$r" 'BEGIN { exit !(r >= 0.85 && r <= 1.15) }' || status=1
done
[ $status = 0 ] || echo "MISSED: a ratio outside 15 % of fio"
exit $status
