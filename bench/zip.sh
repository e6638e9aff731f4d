#!/bin/sh
# fmt_zip beside bare Info-ZIP unzip: listing 100,000 members, extracting 10,000 small members
# with progress.
# Usage: bench/zip.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_zip there first). Targets: listing <= 1.10, extraction <= 1.25 (ratio of medians).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-7}
bench="$build/bin/addon_bench"
[ -x "$bench" ] || { echo "no $bench: build the addon_bench target" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zip-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# 100 folders of 1,000 empty files each (stored without folder entries): the listing's cost is
# per member.
mkdir "$work/many"
for folder in $(seq -w 0 99); do
	mkdir "$work/many/d$folder"
	(cd "$work/many/d$folder" && touch $(seq -f "member-%04g.txt" 0 999))
done
(cd "$work/many" && zip -q -r -0 -D "$work/list.zip" .)
rm -rf "$work/many"

# 10,000 files of 512 bytes in 10 folders.
mkdir "$work/small"
head -c $((10000 * 512)) /dev/urandom > "$work/data"
for folder in $(seq 0 9); do
	mkdir "$work/small/f$folder"
	(cd "$work/small/f$folder" && head -c $((1000 * 512)) "$work/data" \
		| split -b 512 -a 3 -d - part-)
done
rm "$work/data"
(cd "$work/small" && zip -q -r -D "$work/small.zip" .)
rm -rf "$work/small"

echo "== listing $(unzip -Z1 "$work/list.zip" | wc -l) members"
"$bench" --addon fmt_zip --op list --archive "$work/list.zip" --runs "$runs" \
	-- unzip -v -q "$work/list.zip"
echo
echo "== extracting $(unzip -Z1 "$work/small.zip" | wc -l) members"
"$bench" --addon fmt_zip --op extract --archive "$work/small.zip" --runs "$runs" \
	-- unzip -o "$work/small.zip" -d {dest}
