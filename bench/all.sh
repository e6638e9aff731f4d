#!/bin/bash
# Every add-on that is built, beside its bare tool, in one table: listing and extraction at
# 100,000 and 1,000,000 members (time ratio of medians from addon_bench), and the peak resident
# size of the whole `archive` command listing the archive (plain and --json) beside the bare
# tool's; `archive list --json` beside `archive list` above 100,000 members (in pairs, target
# 1.10); then the 1 GiB compressed tars (large.sh) and every operation as the whole command
# beside the bare tool (commands.sh); last, every row that has a target, in one table. Not part
# of the tests.
# Usage: bench/all.sh [BUILD_DIR] [RUNS]   (build addon_bench, archive and the add-ons first)
# Environment: SIZES (default "100000 1000000"), FORMATS (default: every built add-on),
# BIG_FORMATS (formats also measured at a million members; default the ones whose tools make
# such an archive in minutes: tar gzip xz bzip2 zstd zip 7zip), LARGE_MB (large.sh's size,
# default 1024; 0 leaves it out), SIZE (commands.sh's members, default 100,000).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
set -o pipefail

archive_cmd="$build/bin/archive"
[ -x "$archive_cmd" ] || { echo "no $archive_cmd: build the archive target" >&2; exit 1; }
sizes=${SIZES:-"100000 1000000"}
big_formats=" ${BIG_FORMATS:-tar gzip xz bzip2 zstd zip 7zip} "
formats=${FORMATS:-}
if [ -z "$formats" ]; then
	for name in tar gzip xz bzip2 zstd zip rar 7zip arj lha; do
		[ -f "$build/addons/fmt_$name.so" ] && formats="$formats $name"
	done
fi

# ratio FORMAT OP ARCHIVE: "addon-seconds tool-seconds ratio" from addon_bench.
ratio() {
	local command
	[ "$2" = list ] && command=$(list_command "$1" "$3") || command=$(extract_command "$1" "$3")
	# shellcheck disable=SC2086
	"$bench" --addon "fmt_$1" --op "$2" --archive "$3" --runs "$runs" --warmup 1 -- $command \
		| awk '/^median/ { a = $3; t = $6 } /^ratio/ { r = $2 } END { print a, t, r }'
}

# peak_kib COMMAND...: the peak resident size of the command, its output thrown away.
peak_kib() {
	/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

# The machine may be shared: its load at the start and at the end goes with the figures.
echo "start $(date -u '+%F %T UTC'), $(uptime | sed 's/.*load/load/')"
rows="$work/rows"
: > "$rows"
export TARGET_ROWS="$work/targets"
: > "$TARGET_ROWS"
json_rows="$work/json-rows"
: > "$json_rows"
for size in $sizes; do
	tree="$work/tree-$size"
	for format in $formats; do
		if [ "$size" -gt 100000 ] && [[ "$big_formats" != *" $format "* ]]; then
			continue
		fi
		[ -d "$tree" ] || make_tree "$tree" "$size"
		archive="$work/a-$size$(suffix "$format")"
		make_archive "$format" "$tree" "$archive" || { echo "$format: could not make" >&2; continue; }
		read -r list_a list_t list_r < <(ratio "$format" list "$archive")
		read -r extract_a extract_t extract_r < <(ratio "$format" extract "$archive")
		# shellcheck disable=SC2046
		tool_mem=$(peak_kib $(list_command "$format" "$archive"))
		plain_mem=$(peak_kib "$archive_cmd" list "$archive")
		json_mem=$(peak_kib "$archive_cmd" list --json "$archive")
		if [ "$size" -gt 100000 ]; then
			target_row "$format" "json-$((size / 1000))k" true \
				"'$archive_cmd' list --json '$archive'" "'$archive_cmd' list '$archive'" 1.10 \
				>> "$json_rows"
		fi
		printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$format" "$size" \
			"$list_a" "$list_t" "$list_r" "$extract_a" "$extract_t" "$extract_r" \
			$((plain_mem / 1024)) $((json_mem / 1024)) $((tool_mem / 1024)) >> "$rows"
		rm -f "$archive"
	done
	rm -rf "$tree"
done

printf '%-6s %8s | %8s %8s %6s | %8s %8s %6s | %9s %9s %9s\n' format members \
	"list s" "tool s" ratio "extr s" "tool s" ratio "list MB" "json MB" "tool MB"
while IFS=$'\t' read -r f n la lt lr ea et er pm jm tm; do
	printf '%-6s %8s | %8s %8s %6s | %8s %8s %6s | %9s %9s %9s\n' \
		"$f" "$n" "$la" "$lt" "$lr" "$ea" "$et" "$er" "$pm" "$jm" "$tm"
done < "$rows"
echo "(times are medians of $runs runs in turn with the bare tool; MB is the peak resident size"
echo " of the whole 'archive list' process, with --json, and of the bare tool's listing)"
if [ -s "$json_rows" ]; then
	echo
	echo "== archive list --json beside archive list"
	target_header
	cat "$json_rows"
fi

# The 1 GiB compressed tars of a few members.
if [ "${LARGE_MB:-1024}" -gt 0 ]; then
	echo
	echo "== compressed tars of four large members (large.sh)"
	"$bench_dir/large.sh" "$build" "$runs"
fi

# Every operation a user runs, as the whole command beside the bare tool, both through a pipe.
echo
echo "== whole commands beside the bare tools (commands.sh)"
FORMATS="$formats" "$bench_dir/commands.sh" "$build" "$runs"

# Every row with a target, the changes first.
echo
echo "== every row with a target (ratio of medians of pairs, both sides through | cat)"
target_header
for case in '^add$' '^delete$' '^create$' '^extract-[0-9]' '^list-[0-9]' '^json-[0-9]' \
	'^extract$' '^list$' '^json$'; do
	awk -v c="$case" '$2 ~ c' "$TARGET_ROWS"
done
over=$(grep -c ' over$' "$TARGET_ROWS" || true)
echo "($over over the target; failed rows: $(grep -c ' failed: ' "$TARGET_ROWS" || true))"
echo "end $(date -u '+%F %T UTC'), $(uptime | sed 's/.*load/load/')"
