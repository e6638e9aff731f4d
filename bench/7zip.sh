#!/usr/bin/env bash
# fmt_7zip beside bare 7za: listing 100,000 members, by the add-on's Open and by the whole
# `archive list` command (start-up, table and exit included, timed in pairs with the shell's
# clock), and extracting them and 10,000 small members with progress; the bare tool's output is
# read through a pipe as the add-on reads it, and so is the command's.
# Usage: bench/7zip.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench,
# fmt_7zip and the archive command there first). Targets: listing <= 1.05 (the add-on's Open and
# the whole command), extraction <= 1.10 (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

archive="$build/bin/archive"
[ -x "$archive" ] || { echo "no $archive: build the archive target" >&2; exit 1; }

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# in_pairs RUNS COMMAND TOOL: runs the shell functions COMMAND and TOOL in turn (command, tool,
# command, ...), RUNS pairs after one uncounted pair, timed with the shell's own clock; prints
# each side's median wall time, the ratio of the medians and the median of the per-pair ratios.
in_pairs() {
	local a b c
	: > "$work/command.times"; : > "$work/tool.times"; : > "$work/ratio.times"
	for pair in $(seq 0 "$1"); do
		a=${EPOCHREALTIME/[.,]/}; "$2"; b=${EPOCHREALTIME/[.,]/}; "$3"; c=${EPOCHREALTIME/[.,]/}
		if [ "$pair" -gt 0 ]; then
			echo $((b - a)) >> "$work/command.times"
			echo $((c - b)) >> "$work/tool.times"
			awk -v a=$((b - a)) -v b=$((c - b)) 'BEGIN {printf "%.4f\n", a / b}' \
				>> "$work/ratio.times"
		fi
	done
	awk -v a="$(median < "$work/command.times")" -v b="$(median < "$work/tool.times")" \
		-v r="$(median < "$work/ratio.times")" 'BEGIN {
		printf "median   command %.4f s   tool %.4f s\n", a / 1e6, b / 1e6
		printf "ratio    %.3f (medians)   %.3f (median of run pairs)\n", a / b, r }'
}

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
list_command() { "$archive" list "$work/many.7z" | cat >/dev/null; }
list_tool() { 7za l "$work/many.7z" | cat >/dev/null; }
echo "== archive list of the same members beside 7za l, both read through a pipe"
in_pairs "$runs" list_command list_tool
echo
echo "== extracting $(count "$work/many.7z") members"
"$bench" --addon fmt_7zip --op extract --archive "$work/many.7z" --runs "$runs" \
	-- sh -c '7za x -bb1 -aoa "-o$1" "$0" | cat >/dev/null' "$work/many.7z" {dest}
echo
echo "== extracting $(count "$work/small.7z") small members"
"$bench" --addon fmt_7zip --op extract --archive "$work/small.7z" --runs "$runs" \
	-- sh -c '7za x -bb1 -aoa "-o$1" "$0" | cat >/dev/null' "$work/small.7z" {dest}
