#!/bin/sh
# fmt_gzip and fmt_xz beside bare GNU tar: opening and listing a compressed tar of 100,000
# members. The add-on decompresses the archive into its temporary tar and then lists that tar;
# the bare tool lists while the compressor decompresses into its pipe.
# Usage: bench/compressed.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build
# addon_bench, fmt_gzip and fmt_xz there first). Target: listing <= 1.30 (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

make_many "$work/many"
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
