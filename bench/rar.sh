#!/bin/sh
# fmt_rar beside bare unrar: listing 100,000 members, extracting 10,000 small members with
# progress. The bare unrar writes to /dev/null, which costs it less than the pipe the add-on
# reads its listing from: against a reader of the same pipe the listing's ratio is lower.
# Usage: bench/rar.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_rar there first). Targets: listing <= 1.05 (both read through a pipe), extraction <= 1.10
# (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

# Stored (-m0) without folders of their own beyond the ones the files are in.
make_many "$work/many"
(cd "$work/many" && rar a -idq -r -m0 "$work/list.rar" .)
rm -rf "$work/many"
make_small "$work/small"
(cd "$work/small" && rar a -idq -r "$work/small.rar" .)
rm -rf "$work/small"

echo "== listing $(unrar lb "$work/list.rar" | wc -l) members"
"$bench" --addon fmt_rar --op list --archive "$work/list.rar" --runs "$runs" \
	-- sh -c 'unrar v -c- "$0" | cat >/dev/null' "$work/list.rar"
echo
echo "== extracting $(unrar lb "$work/small.rar" | wc -l) members"
"$bench" --addon fmt_rar --op extract --archive "$work/small.rar" --runs "$runs" \
	-- sh -c 'unrar x -idp -c- -o+ -p- "$0" "$1/" | cat >/dev/null' "$work/small.rar" {dest}
