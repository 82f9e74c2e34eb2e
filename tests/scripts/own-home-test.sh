#!/usr/bin/env bash
# A test program keeps to a home of its own: started with HOME (and, a second time, the
# XDG folders too) pointing at a user's home seeded with settings and data, it leaves
# every file there as it was, and leaves nothing behind in the temporary folder.
# Usage: own-home-test.sh BINARY[:GTEST_FILTER]...
set -uo pipefail
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed=$work/home

# Every entry of the home with its type, mode and size, and every file's digest.
snapshot() {
  (cd "$seed" && find . -printf '%p %y %m\n' | sort && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}

mkdir -p "$seed/.config/Tavimo" "$seed/.local/share/Tavimo" "$seed/.cache" "$seed/.local/state"
printf '[General]\ngeekMode=true\nnetRuleUsage=@Variant(\\0\\0\\0\\b\\0\\0\\0\\0)\n' >"$seed/.config/Tavimo/com.larkmoor.tavimo.ini"
printf '{"hours":[]}\n' >"$seed/.local/share/Tavimo/traffic.json"
before=$(snapshot)
cp -a "$seed" "$work/seed"

for run in "$@"; do
  binary=${run%%:*}
  filter='*'
  [ "$run" = "$binary" ] || filter=${run#*:}
  for xdg in unset set; do
    tmp=$work/tmp
    mkdir -p "$tmp"
    env=(HOME="$seed" TMPDIR="$tmp")
    if [ "$xdg" = set ]; then
      env+=(XDG_CONFIG_HOME="$seed/.config" XDG_DATA_HOME="$seed/.local/share" XDG_CACHE_HOME="$seed/.cache"
        XDG_STATE_HOME="$seed/.local/state")
    fi
    out=$(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME "${env[@]}" \
      "$binary" --gtest_filter="$filter" 2>&1)
    status=$?
    what="$(basename "$binary") ($filter), XDG folders $xdg"
    if [ "$status" -ne 0 ]; then
      echo "$what: the tests failed (status $status)"
      grep -E '^\[  FAILED|Failure' <<<"$out" | head -20
      failures=$((failures + 1))
    fi
    after=$(snapshot)
    if [ "$after" != "$before" ]; then
      echo "$what: the user's home changed:"
      diff <(echo "$before") <(echo "$after")
      failures=$((failures + 1))
      rm -rf "$seed" && cp -a "$work/seed" "$seed"
    fi
    left=$(ls -A "$tmp")
    if [ -n "$left" ]; then
      echo "$what: left in the temporary folder: $left"
      failures=$((failures + 1))
    fi
    rm -rf "$tmp"
  done
done
exit $((failures > 0))
