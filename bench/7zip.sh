#!/bin/sh
# fmt_7zip beside bare 7za: listing 100,000 members, by the add-on's Open and by the whole
# `archive list` command (start-up, table and exit included, timed in pairs), and extracting
# them and 10,000 small members with progress; the bare tool's output is read through a pipe as
# the add-on reads it, and so is the command's.
# Usage: bench/7zip.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench,
# fmt_7zip and the archive command there first). Targets: listing <= 1.05 (the add-on's Open and
# the whole command), extraction <= 1.10 (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

need_archive

make_many "$work/many"
(cd "$work/many" && 7za a -bd -mx0 "$work/many.7z" . >/dev/null)
rm -rf "$work/many"
make_small "$work/small"
(cd "$work/small" && 7za a -bd "$work/small.7z" . >/dev/null)
rm -rf "$work/small"
count() { 7za l -slt "$1" | grep -c '^Attributes = [^D]*$'; }

echo "== listing $(count "$work/many.7z") members"
"$bench" --addon fmt_7zip --op list --archive "$work/many.7z" --runs "$runs" \
	-- sh -c '7za l "$0" | cat >/dev/null' "$work/many.7z"
echo
# The whole command, start-up, table and exit included, as a user waits for it.
echo "== archive list of the same members beside 7za l, both read through a pipe"
pair_pipes "$runs" "'$archive' list '$work/many.7z' | cat" "7za l '$work/many.7z' | cat"
echo
echo "== extracting $(count "$work/many.7z") members"
"$bench" --addon fmt_7zip --op extract --archive "$work/many.7z" --runs "$runs" \
	-- sh -c '7za x -bb1 -aoa "-o$1" "$0" | cat >/dev/null' "$work/many.7z" {dest}
echo
echo "== extracting $(count "$work/small.7z") small members"
"$bench" --addon fmt_7zip --op extract --archive "$work/small.7z" --runs "$runs" \
	-- sh -c '7za x -bb1 -aoa "-o$1" "$0" | cat >/dev/null' "$work/small.7z" {dest}
