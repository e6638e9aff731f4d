#!/bin/sh
# fmt_tar beside bare GNU tar: listing 100,000 members, extracting 10,000 small members.
# Usage: bench/tar.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_tar there first). Targets: listing <= 1.05, extraction <= 1.10 (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

make_many "$work/many"
tar -cf "$work/list.tar" -C "$work/many" .
rm -rf "$work/many"
make_small "$work/small"
tar -cf "$work/small.tar" -C "$work/small" .
rm -rf "$work/small"

echo "== listing $(tar -tf "$work/list.tar" | wc -l) members"
"$bench" --addon fmt_tar --op list --archive "$work/list.tar" --runs "$runs" \
	-- sh -c 'tar -tvf "$0" | cat >/dev/null' "$work/list.tar"
echo
echo "== extracting $(tar -tf "$work/small.tar" | wc -l) members"
"$bench" --addon fmt_tar --op extract --archive "$work/small.tar" --runs "$runs" \
	-- sh -c 'tar -xpvf "$0" -C "$1" | cat >/dev/null' "$work/small.tar" {dest}
