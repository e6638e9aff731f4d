#!/bin/sh
# fmt_gzip, fmt_xz, fmt_bzip2 and fmt_zstd beside bare GNU tar: opening and listing a compressed
# tar of 100,000 members, and one of a few large members (1 GB in four members by default). The
# gzip and bzip2 add-ons list while the compressor decompresses, its output going through tee
# into the temporary tar and on into tar's listing; xz's decompresses twice at once, in two
# threads each ("xz -T2": one run into the temporary tar, one into tar's listing); zstd's
# decompresses into the temporary tar first (it outruns tee) and lists that. The bare tool lists
# from the compressor's pipe alone. xz and zstd compress with -T0 (xz then writes blocks, which
# it decompresses in threads); a .tar.xz is also made by plain "xz -6" (one block, decompressed in
# one thread), and fmt_xz is also set beside a bare tar whose xz decompresses in two threads.
# Usage: bench/compressed.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build
# addon_bench, fmt_gzip, fmt_xz, fmt_bzip2 and fmt_zstd there first).
# Environment: LARGE_MB (default 1024), the size of the few-large-members archive; 0 skips it.
# Targets (ratio of medians): listing <= 1.05 at 100,000 members and on the large members (the two
# extra xz rows have none: they show what blocks and the bare tool's threads do).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

large_mb=${LARGE_MB:-1024}

# compress_all TAR: TAR.gz, .xz, .bz2 and .zst beside it, at the tools' default levels, and
# one-block/TAR.xz; the tar is removed.
compress_all() {
	gzip -6 -c "$1" > "$1.gz"
	xz -6 -T0 -c "$1" > "$1.xz"
	mkdir -p "$(dirname "$1")/one-block"
	xz -6 -c "$1" > "$(dirname "$1")/one-block/$(basename "$1").xz"
	bzip2 -9 -c "$1" > "$1.bz2"
	zstd -q -3 -T0 -c "$1" > "$1.zst"
	rm "$1"
}

# list_all TAR WHAT: each compressed form listed by its add-on beside "tar -tv[zJj]f".
list_all() {
	for format in "gzip gz -z" "xz xz -J" "bzip2 bz2 -j" "zstd zst --zstd"; do
		set -- "$1" "$2" $format
		echo "== listing $2 of a .tar.$4 ($(wc -c < "$1.$4") bytes)"
		"$bench" --addon "fmt_$3" --op list --archive "$1.$4" --runs "$runs" \
			-- sh -c 'tar -tv "$1" -f "$0" | cat >/dev/null' "$1.$4" "$5"
		echo
	done
	echo "== listing $2 of a .tar.xz, the bare xz in two threads too"
	"$bench" --addon fmt_xz --op list --archive "$1.xz" --runs "$runs" \
		-- sh -c 'tar -tv -I "xz -T2" -f "$0" | cat >/dev/null' "$1.xz"
	echo
	set -- "$(dirname "$1")/one-block/$(basename "$1").xz" "$2"
	echo "== listing $2 of a .tar.xz in one block ($(wc -c < "$1") bytes)"
	"$bench" --addon fmt_xz --op list --archive "$1" --runs "$runs" -- sh -c 'tar -tv -J -f "$0" | cat >/dev/null' "$1"
	echo
	rm "$1"
}

make_many "$work/many"
tar -cf "$work/many.tar" -C "$work/many" .
rm -rf "$work/many"
compress_all "$work/many.tar"
list_all "$work/many.tar" "100,000 members"

if [ "$large_mb" -gt 0 ]; then
	# Four members of numbered lines: they compress well, so the compressors decompress them
	# fast and the cost of writing the temporary tar on the side shows fully.
	mkdir "$work/large"
	for part in 1 2 3 4; do
		seq -f "line %.0f of part $part: the quick brown fox jumps over the lazy dog" 1 100000000 \
			| head -c $((large_mb * 1024 * 1024 / 4)) > "$work/large/part-$part.txt"
	done
	tar -cf "$work/large.tar" -C "$work/large" .
	rm -rf "$work/large"
	compress_all "$work/large.tar"
	list_all "$work/large.tar" "4 members, $large_mb MB"
fi
