#!/bin/bash
# The whole `archive` command beside the bare tool doing the same work, for every operation a
# user runs: both sides read through a pipe (`| cat`), timed in pairs (command, tool, ...) with
# pair_prepared, whatever each needs (a fresh copy of the archive, an empty folder) made untimed
# before each run. Start-up, loading, sniffing, the listing a command makes first and printing
# all count, as a user waits for them.
#
# Rows, on an archive of SIZE empty members (default 100,000, 1,000 to a folder) that the
# format's own tool made, and on 10,000 files of 512 bytes:
#   list     `archive list` beside the bare listing                          target 1.05
#   json     `archive list --json` beside `archive list`                      target 1.10
#   extract  `archive extract` of the 10,000 files beside the bare extraction target 1.10
#   add      one file added to SIZE members beside the bare add             target 1.20
#   delete   one member deleted of SIZE beside the bare delete               target 1.20
#   create   an archive made of the 10,000 files beside the bare create      target 1.20
#            (arj: of 3,000 files of one folder, named one by one, beside arj given "*")
# For a compressed tar the bare change is the pipeline: decompress, tar -r or --delete,
# compress. lha's bare listing and extraction run the reader the add-on runs (lhasa, where
# installed).
# Usage: bench/commands.sh [BUILD_DIR] [RUNS]   (build archive, the add-ons and addon_bench)
# Environment: FORMATS (default every built add-on), OPS (default all six), SIZE.
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
set -o pipefail
runs=${2:-5}
need_archive
size=${SIZE:-100000}
ops=${OPS:-"list json extract add delete create"}
formats=${FORMATS:-}
if [ -z "$formats" ]; then
	for name in tar gzip xz bzip2 zstd zip rar 7zip arj lha; do
		[ -f "$build/addons/fmt_$name.so" ] && formats="$formats $name"
	done
fi

make_tree "$work/tree" "$size"
make_small "$work/small"
mkdir "$work/src" && echo "one new member" > "$work/src/new.txt"
small_names=$(cd "$work/small" && echo *)
# arj's create: 3,000 files of one folder, given by name to the command (as a window hands over
# a selection) and as the folder's pattern to arj, which reads a folder once for every name it is
# given (3,000 names cost it seconds).
mkdir "$work/three"
(cd "$work/three" && head -c $((3000 * 512)) /dev/urandom | split -b 512 -a 4 -d - part-)
three_names=$(cd "$work/three" && echo *)
first_folder=$(cd "$work/tree" && ls | head -n 1)

# How each format's tool compresses and decompresses a whole tar, for the compressed tars.
packer() {
	case $1 in
		gzip) echo "gzip -6" ;; xz) echo "xz -6 -T0" ;; bzip2) echo "bzip2 -9" ;;
		zstd) echo "zstd -q -3 -T0" ;;
	esac
}

# The member the delete row takes out, as the format's listing names it.
victim() {
	case $1 in
		tar|gzip|xz|bzip2|zstd) echo "./$first_folder/member-0000.txt" ;;
		*) echo "$first_folder/member-0000.txt" ;;
	esac
}

# bare_change FORMAT OP W: the bare tool's add, delete or create on the archive W.
bare_change() {
	local w=$3 m
	m=$(victim "$1")
	case "$1:$2" in
		tar:add) echo "tar -rvf '$w' -C '$work/src' new.txt" ;;
		tar:delete) echo "tar --delete -vf '$w' '$m'" ;;
		tar:create) echo "tar -cvf '$w' -C '$work/small' $small_names" ;;
		gzip:*|xz:*|bzip2:*|zstd:*)
			local p t="$work/bare.tar"
			p=$(packer "$1")
			case $2 in
				add) echo "$p -dc '$w' > '$t' && tar -rvf '$t' -C '$work/src' new.txt && $p -c '$t' > '$w'" ;;
				delete) echo "$p -dc '$w' > '$t' && tar --delete -vf '$t' '$m' && $p -c '$t' > '$w'" ;;
				create) echo "tar -cvf - -C '$work/small' $small_names | $p -c > '$w'" ;;
			esac ;;
		zip:add) echo "cd '$work/src' && zip '$w' new.txt" ;;
		zip:delete) echo "zip -d '$w' '$m'" ;;
		zip:create) echo "cd '$work/small' && zip -r '$w' $small_names" ;;
		rar:add) echo "cd '$work/src' && rar a '$w' new.txt" ;;
		rar:delete) echo "rar d '$w' '$m'" ;;
		rar:create) echo "cd '$work/small' && rar a -r '$w' $small_names" ;;
		7zip:add) echo "cd '$work/src' && 7za a -bb1 '$w' new.txt" ;;
		7zip:delete) echo "7za d -bb1 '$w' '$m'" ;;
		# The add-on makes non-solid archives unless its settings say otherwise.
		7zip:create) echo "cd '$work/small' && 7za a -ms=off -bb1 '$w' $small_names" ;;
		arj:add) echo "cd '$work/src' && arj a '$w' new.txt" ;;
		arj:delete) echo "arj d '$w' '$m'" ;;
		lha:add) echo "cd '$work/src' && lha a '$w' new.txt" ;;
		lha:delete) echo "lha d '$w' '$m'" ;;
		lha:create) echo "cd '$work/small' && lha a '$w' \$(find $small_names -type f)" ;;
	esac
}

target_header
for format in $formats; do
	ext=$(suffix "$format")
	big="$work/big$ext"; small="$work/small$ext"; w="$work/w$ext"; dest="$work/dest"
	if ! make_archive "$format" "$work/tree" "$big" >/dev/null 2>&1 \
		|| ! make_archive "$format" "$work/small" "$small" >/dev/null 2>&1; then
		printf '%-6s (its tool could not make the archives)\n' "$format"
		continue
	fi
	for op in $ops; do
		case $op in
			list) target_row "$format" list true "'$archive' list '$big'" "$(list_command "$format" "$big")" 1.05 ;;
			json) target_row "$format" json true "'$archive' list --json '$big'" "'$archive' list '$big'" 1.10 ;;
			extract) target_row "$format" extract "rm -rf '$dest' && mkdir '$dest'" \
				"'$archive' extract '$small' -C '$dest' --no-progress" \
				"$(extract_command "$format" "$small" | sed "s|{dest}|$dest|g")" 1.10 ;;
			add|delete)
				if [ "$op" = add ]; then
					command="'$archive' add '$w' -C '$work/src' new.txt --no-progress"
				else
					command="'$archive' delete '$w' '$(victim "$format")' --no-progress"
				fi
				target_row "$format" "$op" "cp '$big' '$w'" "$command" "$(bare_change "$format" "$op" "$w")" 1.20 ;;
			create)
				if [ "$format" = arj ]; then
					target_row arj create "rm -f '$w'" \
						"'$archive' create '$w' -C '$work/three' $three_names --no-progress" \
						"cd '$work/three' && arj a '$w' '*'" 1.20
				else
					target_row "$format" create "rm -f '$w'" \
						"'$archive' create '$w' -C '$work/small' $small_names --no-progress" \
						"$(bare_change "$format" create "$w")" 1.20
				fi ;;
		esac
	done
	rm -f "$big" "$small" "$w"
done
echo "(medians of $runs pairs after one uncounted pair; $size members; both sides through | cat)"
