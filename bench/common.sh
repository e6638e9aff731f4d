# Shared by the benchmark scripts (". bench/common.sh" first thing). It reads the script's
# arguments [BUILD_DIR] [RUNS] and sets bench (the driver), runs and work (a temporary folder
# removed on exit).
set -eu
bench_dir=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$bench_dir/../build}" && pwd)
runs=${2:-7}
bench="$build/bin/addon_bench"
[ -x "$bench" ] || { echo "no $bench: build the addon_bench target" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/addon-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# need_archive: archive is the build's archive command, which the script runs.
need_archive() {
	archive="$build/bin/archive"
	[ -x "$archive" ] || { echo "no $archive: build the archive target" >&2; exit 1; }
}

# make_many FOLDER: 100 folders of 1,000 empty files each, where the cost is per member.
make_many() {
	mkdir "$1"
	for folder in $(seq -w 0 99); do
		mkdir "$1/d$folder"
		(cd "$1/d$folder" && touch $(seq -f "member-%04g.txt" 0 999))
	done
}

# make_small FOLDER: 10,000 files of 512 bytes in 10 folders.
make_small() {
	mkdir "$1"
	head -c $((10000 * 512)) /dev/urandom > "$work/data"
	for folder in $(seq 0 9); do
		mkdir "$1/f$folder"
		(cd "$1/f$folder" && head -c $((1000 * 512)) "$work/data" | split -b 512 -a 3 -d - part-)
	done
	rm "$work/data"
}

# make_tree DIR COUNT: COUNT empty files, 1,000 to a folder.
make_tree() {
	mkdir "$1"
	local folders=$(($2 / 1000))
	for folder in $(seq -w 0 $((folders - 1))); do
		mkdir "$1/d$folder"
		(cd "$1/d$folder" && touch $(seq -f "member-%04g.txt" 0 999))
	done
}

# make_archive FORMAT TREE ARCHIVE: the archive of TREE's contents, made by the format's tool.
make_archive() {
	local tree=$2 out=$3
	case $1 in
		tar) tar -cf "$out" -C "$tree" . ;;
		gzip) tar -cf - -C "$tree" . | gzip -6 > "$out" ;;
		xz) tar -cf - -C "$tree" . | xz -6 -T0 > "$out" ;;
		bzip2) tar -cf - -C "$tree" . | bzip2 -9 > "$out" ;;
		zstd) tar -cf - -C "$tree" . | zstd -q -3 -T0 > "$out" ;;
		zip) (cd "$tree" && zip -q -r -D "$out" .) ;;
		rar) (cd "$tree" && rar a -r -idq "$out" .) ;;
		7zip) (cd "$tree" && 7za a -bd -bso0 "$out" .) ;;
		arj) (cd "$tree" && arj a -r -y "$out" '*' > /dev/null) ;;
		lha) (cd "$tree" && lha aq "$out" $(ls)) ;;
	esac
}

suffix() {
	case $1 in
		tar) echo .tar ;; gzip) echo .tar.gz ;; xz) echo .tar.xz ;; bzip2) echo .tar.bz2 ;;
		zstd) echo .tar.zst ;; zip) echo .zip ;; rar) echo .rar ;; 7zip) echo .7z ;;
		arj) echo .arj ;; lha) echo .lzh ;;
	esac
}

# The reader the lha add-on runs for listing and extracting: lhasa where installed, else lha.
lha_reader=lha
command -v lhasa >/dev/null && lha_reader=lhasa

# The bare tool's listing and extraction commands, as addon_bench takes them.
list_command() {
	case $1 in
		tar) echo "tar -tvf $2" ;; gzip) echo "tar -tvzf $2" ;; xz) echo "tar -tvJf $2" ;;
		bzip2) echo "tar -tvjf $2" ;; zstd) echo "tar -tv --zstd -f $2" ;;
		zip) echo "unzip -v -q $2" ;; rar) echo "unrar v -c- $2" ;; 7zip) echo "7za l $2" ;;
		arj) echo "arj v $2" ;; lha) echo "$lha_reader v $2" ;;
	esac
}
extract_command() {
	case $1 in
		tar) echo "tar -xpvf $2 -C {dest}" ;; gzip) echo "tar -xpvzf $2 -C {dest}" ;;
		xz) echo "tar -xpvJf $2 -C {dest}" ;; bzip2) echo "tar -xpvjf $2 -C {dest}" ;;
		zstd) echo "tar -xpv --zstd -f $2 -C {dest}" ;;
		zip) echo "unzip -o $2 -d {dest}" ;; rar) echo "unrar x -o+ $2 {dest}/" ;;
		7zip) echo "7za x -y -bb1 -o{dest} $2" ;; arj) echo "arj x -y $2 {dest}/" ;;
		lha) echo "$lha_reader xfw={dest} $2" ;;
	esac
}

# make_random_tar TAR MB: a tar of four members of random data, MB MiB in all.
make_random_tar() {
	mkdir "$work/random"
	for part in 1 2 3 4; do
		head -c $(($2 * 1024 * 1024 / 4)) /dev/urandom > "$work/random/part-$part.bin"
	done
	tar -cf "$1" -C "$work/random" .
	rm -rf "$work/random"
}

# pair_pipes RUNS A B: runs the shell commands A and B in turn (A, B, A, ...), RUNS pairs after
# one uncounted pair, and prints the medians of their wall times, the ratio of the medians and
# the median of the per-pair ratios. For whole commands, read through a pipe as a user's
# terminal or script reads them; a command that fails anywhere in its pipe stops the script.
pair_pipes() {
	pair_prepared "$1" true "$2" "$3"
}

# pair_prepared RUNS SETUP A B: as pair_pipes, with the shell command SETUP run before each
# timed command, untimed (a fresh copy of the archive to change, an empty destination; true for
# none).
pair_prepared() {
	python3 - "$@" <<'PAIRS'
import statistics, subprocess, sys, time
runs, setup, first, second = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
times = {first: [], second: []}
for _ in range(runs + 1):
    for command in (first, second):
        subprocess.run(["sh", "-c", setup], stdout=subprocess.DEVNULL, check=True)
        start = time.monotonic()
        subprocess.run(["bash", "-o", "pipefail", "-c", command], stdout=subprocess.DEVNULL,
                       check=True)
        times[command].append(time.monotonic() - start)
a, b = (times[c][1:] for c in (first, second))
pairs = statistics.median(x / y for x, y in zip(a, b))
a, b = statistics.median(a), statistics.median(b)
print(f"median   command {a:.4f} s   tool {b:.4f} s")
print(f"ratio    {a / b:.3f} (medians)   {pairs:.3f} (median of run pairs)")
PAIRS
}

# target_row FORMAT CASE SETUP COMMAND TOOL TARGET: one line of a table of targets, COMMAND
# beside TOOL in pairs (pair_prepared, $runs pairs), both through | cat: the medians, their
# ratio, the target and "over" where the ratio misses it. With TARGET_ROWS set, the line is also
# appended to that file, for a summary.
target_row() {
	local result line
	if result=$(pair_prepared "$runs" "$3" "$4 | cat" "$5 | cat" 2>&1); then
		line=$(printf '%s\n' "$result" | awk -v f="$1" -v o="$2" -v t="$6" '
			/^median/ { a = $3; b = $6 } /^ratio/ { r = $2 }
			END { printf "%-6s %-10s %9.3f %9.3f %7.3f %7s %s\n", f, o, a, b, r, t,
				(r <= t ? "" : "over") }')
	else
		# What the failing command said, past Python's traceback.
		line=$(printf '%-6s %-10s failed: %s' "$1" "$2" "$(printf '%s\n' "$result" \
			| grep -v -e '^Traceback' -e '^ ' -e '^subprocess\.' | tail -n 1)")
	fi
	echo "$line"
	[ -z "${TARGET_ROWS:-}" ] || echo "$line" >> "$TARGET_ROWS"
}

# target_header: the heading of target_row's lines.
target_header() {
	printf '%-6s %-10s %9s %9s %7s %7s\n' format case "command s" "tool s" ratio target
}
