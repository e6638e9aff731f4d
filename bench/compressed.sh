#!/bin/sh
# fmt_gzip and fmt_xz beside bare GNU tar: opening and listing a compressed tar of 100,000
# members. The add-on decompresses into its temporary tar and lists that; the bare tool lists
# through a pipe from the compressor.
# Usage: bench/compressed.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build
# addon_bench, fmt_gzip and fmt_xz there first). Target: listing <= 1.30 (ratio of medians).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-7}
bench="$build/bin/addon_bench"
[ -x "$bench" ] || { echo "no $bench: build the addon_bench target" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compressed-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# 100 folders of 1,000 files of 64 bytes each: the listing's cost is per member, and the
# contents give the compressors some work.
mkdir "$work/many"
head -c 64 /dev/urandom > "$work/content"
for folder in $(seq -w 0 99); do
	mkdir "$work/many/d$folder"
	(cd "$work/many/d$folder" && for name in $(seq -f "member-%04g.txt" 0 999); do
		cp "$work/content" "$name"; done)
done
tar -cf "$work/list.tar" -C "$work/many" .
rm -rf "$work/many"
gzip -6 -c "$work/list.tar" > "$work/list.tar.gz"
xz -6 -c "$work/list.tar" > "$work/list.tar.xz"
rm "$work/list.tar"

echo "== listing $(tar -tzf "$work/list.tar.gz" | wc -l) members of a .tar.gz" \
	"($(wc -c < "$work/list.tar.gz") bytes)"
"$bench" --addon fmt_gzip --op list --archive "$work/list.tar.gz" --runs "$runs" \
	-- tar -tvzf "$work/list.tar.gz"
echo
echo "== listing $(tar -tJf "$work/list.tar.xz" | wc -l) members of a .tar.xz" \
	"($(wc -c < "$work/list.tar.xz") bytes)"
"$bench" --addon fmt_xz --op list --archive "$work/list.tar.xz" --runs "$runs" \
	-- tar -tvJf "$work/list.tar.xz"
