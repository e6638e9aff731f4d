#!/bin/sh
# fmt_zip beside bare Info-ZIP unzip: listing 100,000 members, extracting 10,000 small members
# with progress.
# Usage: bench/zip.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_zip there first). Targets: listing <= 1.05, extraction <= 1.10 (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

# Stored without folder entries (-D), so that the archive holds exactly the files.
make_many "$work/many"
(cd "$work/many" && zip -q -r -0 -D "$work/list.zip" .)
rm -rf "$work/many"
make_small "$work/small"
(cd "$work/small" && zip -q -r -D "$work/small.zip" .)
rm -rf "$work/small"

echo "== listing $(unzip -Z1 "$work/list.zip" | wc -l) members"
"$bench" --addon fmt_zip --op list --archive "$work/list.zip" --runs "$runs" \
	-- sh -c 'unzip -v -q "$0" | cat >/dev/null' "$work/list.zip"
echo
echo "== extracting $(unzip -Z1 "$work/small.zip" | wc -l) members"
"$bench" --addon fmt_zip --op extract --archive "$work/small.zip" --runs "$runs" \
	-- sh -c 'unzip -o "$0" -d "$1" | cat >/dev/null' "$work/small.zip" {dest}
