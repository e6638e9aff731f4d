#!/bin/sh
# fmt_tar beside bare GNU tar: listing 100,000 members, extracting 10,000 small members.
# Usage: bench/tar.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_tar there first). Targets: listing <= 1.10, extraction <= 1.25 (ratio of medians).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-7}
bench="$build/bin/addon_bench"
[ -x "$bench" ] || { echo "no $bench: build the addon_bench target" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tar-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# 100 folders of 1,000 empty files each: the listing's cost is per member.
mkdir "$work/many"
for folder in $(seq -w 0 99); do
	mkdir "$work/many/d$folder"
	(cd "$work/many/d$folder" && touch $(seq -f "member-%04g.txt" 0 999))
done
tar -cf "$work/list.tar" -C "$work/many" .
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
tar -cf "$work/small.tar" -C "$work/small" .
rm -rf "$work/small"

echo "== listing $(tar -tf "$work/list.tar" | wc -l) members"
"$bench" --addon fmt_tar --op list --archive "$work/list.tar" --runs "$runs" \
	-- tar -tvf "$work/list.tar"
echo
echo "== extracting $(tar -tf "$work/small.tar" | wc -l) members"
"$bench" --addon fmt_tar --op extract --archive "$work/small.tar" --runs "$runs" \
	-- tar -xpvf "$work/small.tar" -C {dest}
