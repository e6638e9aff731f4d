#!/bin/bash
# The whole `archive` command on compressed tars of four large members of random data (1 GiB in
# all: the compressors store it nearly as it is and decompress it fast, so tar's reading and
# writing, and whatever the command does besides, weigh the most) beside the bare tool, both
# read through a pipe (`| cat`), in pairs with target_row, an empty folder made untimed before
# each extraction. Rows:
#   extract  `archive extract` of the .tar.gz, .tar.xz and .tar.zst beside `tar -xpvzf`,
#            `tar -xpvJf` and `zstd -dc ARCHIVE | tar -xpvf -`                  target 1.10
#   list     `archive list` of the .tar.xz beside `tar -tvJf`                   target 1.05
# Usage: bench/large.sh [BUILD_DIR] [RUNS]   (build archive, addon_bench, fmt_gzip, fmt_xz and
# fmt_zstd first)
# Environment: LARGE_MB (default 1024), the size of the tar, so that a short run is possible.
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
set -o pipefail
runs=${2:-5}
need_archive
large_mb=${LARGE_MB:-1024}

make_random_tar "$work/random.tar" "$large_mb"
gzip -6 -c "$work/random.tar" > "$work/random.tar.gz"
xz -6 -T0 -c "$work/random.tar" > "$work/random.tar.xz"
zstd -q -3 -T0 -c "$work/random.tar" > "$work/random.tar.zst"
rm "$work/random.tar"

a="$work/random.tar"
size=$([ "$large_mb" = 1024 ] && echo 1G || echo "${large_mb}M")
dest="$work/dest"
fresh="rm -rf '$dest' && mkdir '$dest'"
target_header
target_row gzip "extract-$size" "$fresh" "'$archive' extract '$a.gz' -C '$dest' --no-progress" \
	"tar -xpvzf '$a.gz' -C '$dest'" 1.10
target_row xz "extract-$size" "$fresh" "'$archive' extract '$a.xz' -C '$dest' --no-progress" \
	"tar -xpvJf '$a.xz' -C '$dest'" 1.10
target_row zstd "extract-$size" "$fresh" "'$archive' extract '$a.zst' -C '$dest' --no-progress" \
	"zstd -q -dc '$a.zst' | tar -xpvf - -C '$dest'" 1.10
target_row xz "list-$size" true "'$archive' list '$a.xz'" "tar -tvJf '$a.xz'" 1.05
echo "(medians of $runs pairs after one uncounted pair; 4 members of random data, $large_mb MiB;" \
	"both sides through | cat)"
