#!/bin/sh
# fmt_7zip beside bare 7za: listing 100,000 members, extracting them and 10,000 small members
# with progress, the bare tool's output read through a pipe as the add-on reads it.
# Usage: bench/7zip.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_7zip there first). Targets: listing <= 1.05, extraction <= 1.10 (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

make_many "$work/many"
(cd "$work/many" && 7za a -bd -mx0 "$work/many.7z" . >/dev/null)
rm -rf "$work/many"
make_small "$work/small"
(cd "$work/small" && 7za a -bd "$work/small.7z" . >/dev/null)
rm -rf "$work/small"
count() { 7za l -slt "$1" | grep -c '^Attributes = [^D]*$'; }

echo "== listing $(count "$work/many.7z") members"
"$bench" --addon fmt_7zip --op list --archive "$work/many.7z" --runs "$runs" \
	-- sh -c '7za l "$0" | cat >/dev/null' "$work/many.7z"
echo
echo "== extracting $(count "$work/many.7z") members"
"$bench" --addon fmt_7zip --op extract --archive "$work/many.7z" --runs "$runs" \
	-- sh -c '7za x -bb1 -aoa "-o$1" "$0" | cat >/dev/null' "$work/many.7z" {dest}
echo
echo "== extracting $(count "$work/small.7z") small members"
"$bench" --addon fmt_7zip --op extract --archive "$work/small.7z" --runs "$runs" \
	-- sh -c '7za x -bb1 -aoa "-o$1" "$0" | cat >/dev/null' "$work/small.7z" {dest}
