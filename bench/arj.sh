#!/bin/sh
# fmt_arj beside bare arj: listing and extracting (with progress) 100,000 members, the bare
# tool's output read through a pipe as the add-on reads it.
# Usage: bench/arj.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_arj there first). Targets: listing <= 1.05, extraction <= 1.10 (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

# Added folder by folder: arj takes the names on its command line, 1,000 at a time here.
make_many "$work/many"
for folder in "$work"/many/d*; do
	(cd "$work/many" && arj a -i -y -m0 "$work/many.arj" "$(basename "$folder")"/* >/dev/null)
done
rm -rf "$work/many"
members=$(arj v "$work/many.arj" | grep -c '^[0-9]*) ')

echo "== listing $members members"
"$bench" --addon fmt_arj --op list --archive "$work/many.arj" --runs "$runs" \
	-- sh -c 'arj v "$0" | cat >/dev/null' "$work/many.arj"
echo
echo "== extracting $members members"
"$bench" --addon fmt_arj --op extract --archive "$work/many.arj" --runs "$runs" \
	-- sh -c 'arj x -y -i -v "$0" "$1/" | cat >/dev/null' "$work/many.arj" {dest}
