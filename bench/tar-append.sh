#!/bin/sh
# Appending one file to a large tar through the archive command beside bare GNU tar's own
# "tar -rf": what the add-on keeps so that a failed, cancelled or interrupted append can be
# undone (the archive's end, not a copy of it) must cost next to nothing.
# Usage: bench/tar-append.sh [BUILD_DIR] [RUNS]   (build the archive command, addon_bench and
# fmt_tar there first). LARGE_MB sets the archive's size (default 1024), FILE_MB the appended
# file's (default 1). Target: at most 1.2 times bare "tar -rf" (ratio of medians).
. "$(cd "$(dirname "$0")" && pwd)/common.sh"

command="$build/bin/archive"
[ -x "$command" ] || { echo "no $command: build the archive target" >&2; exit 1; }
large=${LARGE_MB:-1024}
file=${FILE_MB:-1}

mkdir "$work/members" "$work/new"
for part in 1 2 3 4; do
	head -c $((large * 1024 * 1024 / 4)) /dev/urandom > "$work/members/part-$part"
done
tar -cf "$work/large.tar" -C "$work/members" .
rm -rf "$work/members"
head -c $((file * 1024 * 1024)) /dev/urandom > "$work/new/appended.bin"

# Each timed run starts from the same archive: its length and its last MiB (all that an append
# writes over) are put back before the run, untimed.
length=$(stat -c %s "$work/large.tar")
keep=$((length > 1048576 ? 1048576 : length))
tail -c "$keep" "$work/large.tar" > "$work/end"
setup="truncate -s $((length - keep)) '$work/large.tar' && cat '$work/end' >> '$work/large.tar'"

echo "== appending $file MiB to a tar of $(du -m "$work/large.tar" | cut -f1) MiB"
pair_prepared "$runs" "$setup" \
	"cd '$work/new' && '$command' add --no-progress '$work/large.tar' appended.bin" \
	"cd '$work/new' && tar -pv -f '$work/large.tar' -r appended.bin | cat"
