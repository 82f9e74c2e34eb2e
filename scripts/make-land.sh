#!/usr/bin/env bash
# Makes the world map's land resource once, from the Natural Earth 110 m land outline
# (public domain) as the npm package world-atlas ships it (TopoJSON, land-110m.json).
# Run by hand when the outline should change; the build and the app never download it.
#
# Output, checked in:
#   src/ui/network/land-110m.bin     the rings, see below
#   src/ui/network/land-110m.source  where they came from (package, version, digest)
#
# land-110m.bin, little-endian: "TLND", uint16 format (1), uint16 ring count, then per
# ring a uint16 point count and that many int16 pairs (longitude, latitude) in
# hundredths of a degree. A ring that crosses the antimeridian is unwrapped (its
# longitudes run on past ±180, so the map's world copies join it up), and a ring that
# goes all the way round a pole is closed along the projection's edge at that pole.
# Usage: make-land.sh [VERSION]
set -euo pipefail
version=${1:-2.0.2}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/src/ui/network
command -v npm >/dev/null || { echo "npm is missing (apt-get install npm)"; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing (apt-get install python3)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "world-atlas@$version" >/dev/null)
tarball=$(ls "$work"/world-atlas-*.tgz)
tar -xzf "$tarball" -C "$work" package/land-110m.json package/package.json
digest=$(sha256sum "$tarball" | cut -d' ' -f1)

python3 - "$work/package/land-110m.json" "$out/land-110m.bin" <<'EOF'
import json, struct, sys

topo = json.load(open(sys.argv[1]))
(sx, sy), (tx, ty) = topo["transform"]["scale"], topo["transform"]["translate"]

# TopoJSON arcs: quantized, each point a delta from the one before.
arcs = []
for arc in topo["arcs"]:
    x = y = 0
    points = []
    for dx, dy in arc:
        x += dx
        y += dy
        points.append((x * sx + tx, y * sy + ty))
    arcs.append(points)

def arc_points(i):
    return arcs[i] if i >= 0 else arcs[~i][::-1]

# The Mercator edge: the projection's square world ends at this latitude.
EDGE = 85.0511287798
rings = []
for geometry in topo["objects"]["land"]["geometries"]:
    polygons = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
    for polygon in polygons:
        for ring in polygon:
            points = []
            for i in ring:
                p = arc_points(i)
                points.extend(p if not points else p[1:])
            unwrapped = [points[0]]
            for lon, lat in points[1:]:
                prev = unwrapped[-1][0]
                while lon - prev > 180:
                    lon -= 360
                while prev - lon > 180:
                    lon += 360
                unwrapped.append((lon, lat))
            # Keep the ring's middle within the world, so copies at ±360 reach its ends.
            lons = [p[0] for p in unwrapped]
            shift = 360 * round((min(lons) + max(lons)) / 720)
            unwrapped = [(lon - shift, lat) for lon, lat in unwrapped]
            span = unwrapped[-1][0] - unwrapped[0][0]
            if abs(span) > 180:
                # Round a pole: the ring ends a world away from where it began.
                pole = -EDGE if sum(p[1] for p in unwrapped) < 0 else EDGE
                unwrapped.append((unwrapped[-1][0], pole))
                unwrapped.append((unwrapped[0][0], pole))
            rings.append(unwrapped)

data = bytearray(b"TLND")
data += struct.pack("<HH", 1, len(rings))
for ring in rings:
    data += struct.pack("<H", len(ring))
    for lon, lat in ring:
        lat = max(-EDGE, min(EDGE, lat))
        data += struct.pack("<hh", round(lon * 100), round(lat * 100))
open(sys.argv[2], "wb").write(data)
print(f"{len(rings)} rings, {sum(len(r) for r in rings)} points, {len(data)} bytes")
EOF

cat >"$out/land-110m.source" <<EOF
Natural Earth 1:110m land (public domain, naturalearthdata.com)
from the npm package world-atlas $version, file land-110m.json
tarball sha256 $digest
made by scripts/make-land.sh
EOF
