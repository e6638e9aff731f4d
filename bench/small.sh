#!/usr/bin/env bash
# What one small archive costs: `archive list` of a one-member archive of each built format
# beside the bare tool's own listing of it, run in pairs (command, tool, command, tool, ...),
# timed with the shell's clock. Prints the median of each side and of the per-pair difference.
# One-member compressed tars (.tar.gz, .tar.xz, .tar.bz2, .tar.zst) beside tar -tv[zJj]f as well.
# Target: the difference at most 5 ms.
#
# Usage: bench/small.sh [BUILD_DIR] [RUNS]    (FORMATS="tar zip" narrows it down; build the
# archive command, the add-ons and addon_bench there first)
. "$(dirname "$0")/common.sh"
runs=${2:-21}
archive="$build/bin/archive"
[ -x "$archive" ] || { echo "no $archive: build the archive target and the add-ons" >&2; exit 1; }
formats=${FORMATS:-"tar gzip xz bzip2 zstd tar.gz tar.xz tar.bz2 tar.zst zip rar 7zip arj lha"}

cd "$work"
echo "one small member" > one.txt

# make_one FORMAT: makes the one-member archive with the format's own tool and sets file and the
# bare listing command; fails when the tool is missing.
make_one() {
	case $1 in
	tar) file=one.tar; tar cf $file one.txt; bare=(tar tvf $file) ;;
	tar.gz) file=one.tar.gz; tar czf $file one.txt; bare=(tar tvzf $file) ;;
	tar.xz) file=one.tar.xz; tar cJf $file one.txt; bare=(tar tvJf $file) ;;
	tar.bz2) file=one.tar.bz2; tar cjf $file one.txt; bare=(tar tvjf $file) ;;
	tar.zst) file=one.tar.zst; tar cf - one.txt | zstd -q > $file; bare=(tar tv --zstd -f $file) ;;
	gzip) file=one.txt.gz; gzip -c one.txt > $file; bare=(gzip -l $file) ;;
	xz) file=one.txt.xz; xz -c one.txt > $file; bare=(xz -l $file) ;;
	bzip2) file=one.txt.bz2; bzip2 -c one.txt > $file; bare=(bzip2 -dc $file) ;;
	zstd) file=one.txt.zst; zstd -q -c one.txt > $file; bare=(zstd -l $file) ;;
	zip) file=one.zip; zip -q $file one.txt; bare=(unzip -v $file) ;;
	rar) file=one.rar; rar a -idq $file one.txt; bare=(unrar v -c- $file) ;;
	7zip) file=one.7z; 7za a -bd $file one.txt >/dev/null; bare=(7za l $file) ;;
	arj) file=one.arj; arj a $file one.txt >/dev/null; bare=(arj v $file) ;;
	lha) file=one.lzh; lha -aq $file one.txt; bare=(lha l $file) ;;
	*) return 1 ;;
	esac
}

# Microseconds since the epoch, from the shell itself (no process started).
now() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

ms() { awk -v us="$1" 'BEGIN {printf "%.1f", us / 1000}'; }

printf "%-7s %10s %10s %10s\n" format "archive ms" "tool ms" "diff ms"
for format in $formats; do
	case $format in
		tar.gz) addon=gzip ;; tar.xz) addon=xz ;; tar.bz2) addon=bzip2 ;; tar.zst) addon=zstd ;;
		*) addon=$format ;;
	esac
	[ -e "$build/addons/fmt_$addon.so" ] || { printf "%-7s (add-on not built)\n" "$format"; continue; }
	if ! make_one "$format" >/dev/null 2>&1 || ! command -v "${bare[0]}" >/dev/null; then
		printf "%-7s (tool missing)\n" "$format"
		continue
	fi
	if ! "$archive" list "$file" >/dev/null 2>&1; then
		printf "%-7s (archive list fails)\n" "$format"
		continue
	fi
	"${bare[@]}" >/dev/null 2>&1 || true	# warm-up: both sides start from the page cache
	: > command.times; : > tool.times; : > diff.times
	for _ in $(seq "$runs"); do
		a=$(now); "$archive" list "$file" >/dev/null 2>&1; b=$(now)
		"${bare[@]}" >/dev/null 2>&1 || true; c=$(now)
		echo $((b - a)) >> command.times
		echo $((c - b)) >> tool.times
		echo $((b - a - (c - b))) >> diff.times
	done
	printf "%-7s %10s %10s %10s\n" "$format" "$(ms "$(median < command.times)")" \
		"$(ms "$(median < tool.times)")" "$(ms "$(median < diff.times)")"
done
