#!/bin/bash
# fmt_gzip, fmt_xz, fmt_bzip2 and fmt_zstd beside bare GNU tar, reading a compressed tar of
# 100,000 members, one of a few large members of compressible text and one of a few large members
# of random data. The add-ons read a tar through a pipe from the decompressor
# ("decompressor -c -d ARCHIVE | tar -tv -f -", and "tar -xpv -f -" for an extraction; xz
# decompresses in two threads, "xz -T2"); the bare tool runs the decompressor itself
# ("tar -tv[zJj]f"). xz and zstd compress with -T0 (xz then writes blocks, which it decompresses in
# threads); a .tar.xz is also made by plain "xz -6" (one block, decompressed in one thread), and
# fmt_xz is also set beside a bare tar whose xz decompresses in two threads.
# Rows:
#   listing    the add-on's Open (addon_bench) beside "tar -tv[zJj]f"               target 1.05
#   list       the whole "archive list" beside "tar -tv[zJj]f"                      target 1.05
#   extract    the whole "archive extract" (which lists first) beside "tar -xpv[zJj]f"
#                                                                                  target 1.10
#   Extract    the add-on's Extract alone (addon_bench; its Open untimed) beside "tar -xpv[zJj]f"
#   TMPDIR     as root: "archive list" and "archive extract" of the large archives with TMPDIR on
#              a tmpfs of TMPDIR_MB (default 16) MiB, and the most of it in use during each run
# Usage: bench/compressed.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build
# addon_bench, archive, fmt_gzip, fmt_xz, fmt_bzip2 and fmt_zstd there first).
# Environment: LARGE_MB (default 1024), the size of each few-large-members archive; 0 skips them.
# TMPDIR_MB (default 16); 0 skips the TMPDIR rows.
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

large_mb=${LARGE_MB:-1024}
tmpdir_mb=${TMPDIR_MB:-16}
need_archive
formats="gzip:gz:-z xz:xz:-J bzip2:bz2:-j zstd:zst:--zstd"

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

# pair_row WHAT SETUP COMMAND TOOL: one paired row of whole commands, both through | cat.
pair_row() {
	pair_prepared "$runs" "$2" "$3 | cat" "$4 | cat" | awk -v w="$1" '/^median/ { a = $3; b = $6 }
		/^ratio/ { r = $2 } END { printf "%-44s %8.3f s %8.3f s %7.3f\n", w, a, b, r }'
}

# read_all TAR WHAT: each compressed form listed and extracted by the whole command, and
# extracted by the add-on alone, beside the bare tar.
read_all() {
	local dest="$work/dest"
	printf '%-44s %10s %10s %7s\n' "$2" command tool ratio
	for format in $formats; do
		IFS=: read -r name ext switch <<<"$format"
		local a="$1.$ext"
		pair_row "list .tar.$ext" true "'$archive' list '$a'" "tar -tv $switch -f '$a'"
		pair_row "extract .tar.$ext" "rm -rf '$dest' && mkdir '$dest'" \
			"'$archive' extract '$a' -C '$dest' --no-progress" "tar -xpv $switch -f '$a' -C '$dest'"
		"$bench" --addon "fmt_$name" --op extract --archive "$a" --runs "$runs" \
			-- tar -xpv $switch -f "$a" -C "{dest}" | awk -v w="Extract .tar.$ext (add-on alone)" \
			'/ratio/ { r = $0 } END { printf "%-44s %s\n", w, r }'
	done
	rm -rf "$dest"
	echo
}

# tmpdir_rows TAR WHAT: "archive list" and "archive extract" with TMPDIR on a small tmpfs: the
# exit status and the most of the tmpfs in use while each ran.
tmpdir_rows() {
	[ "$tmpdir_mb" -gt 0 ] && [ "$(id -u)" = 0 ] || return 0
	local mnt="$work/tmpfs" dest="$work/dest"
	mkdir -p "$mnt"
	mount -t tmpfs -o "size=${tmpdir_mb}m" tmpfs "$mnt" || { echo "(no tmpfs: no TMPDIR rows)"; return 0; }
	echo "== TMPDIR on a ${tmpdir_mb} MiB tmpfs, $2"
	for format in $formats; do
		IFS=: read -r name ext switch <<<"$format"
		for op in list extract; do
			rm -rf "$dest" && mkdir "$dest"
			local peak="$work/peak"
			echo 0 > "$peak"
			( while :; do
				used=$(df -k --output=used "$mnt" | tail -n 1)
				[ "$used" -gt "$(cat "$peak")" ] && echo "$used" > "$peak"
				sleep 0.02
			done ) &
			local sampler=$! status=0
			if [ "$op" = list ]; then
				TMPDIR="$mnt" "$archive" list "$1.$ext" > /dev/null 2>"$work/err" || status=$?
			else
				TMPDIR="$mnt" "$archive" extract "$1.$ext" -C "$dest" --no-progress \
					> /dev/null 2>"$work/err" || status=$?
			fi
			kill "$sampler"; wait "$sampler" 2>/dev/null || true
			printf '%-8s .tar.%-4s exit %d, most in use %6d KiB  %s\n' "$op" "$ext" "$status" \
				"$(cat "$peak")" "$(head -c 100 "$work/err" | tr '\n' ' ')"
		done
	done
	umount "$mnt"
	rm -rf "$dest"
	echo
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
	read_all "$work/large.tar" "4 members of text, $large_mb MB"
	tmpdir_rows "$work/large.tar" "4 members of text, $large_mb MB"
	rm -f "$work"/large.tar.*

	# Random data: the compressors store it nearly as it is and decompress it fast, so tar's
	# reading and writing, and any copy on the side, weigh the most.
	make_random_tar "$work/random.tar" "$large_mb"
	compress_all "$work/random.tar"
	list_all "$work/random.tar" "4 members of random data, $large_mb MB"
	read_all "$work/random.tar" "4 members of random data, $large_mb MB"
	tmpdir_rows "$work/random.tar" "4 members of random data, $large_mb MB"
fi
