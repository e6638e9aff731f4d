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

# pair_pipes RUNS A B: runs the shell commands A and B in turn (A, B, A, ...), RUNS pairs after
# one uncounted pair, and prints the medians of their wall times, the ratio of the medians and
# the median of the per-pair ratios. For whole commands, read through a pipe as a user's
# terminal or script reads them.
pair_pipes() {
	python3 - "$@" <<'PAIRS'
import statistics, subprocess, sys, time
runs, first, second = int(sys.argv[1]), sys.argv[2], sys.argv[3]
times = {first: [], second: []}
for _ in range(runs + 1):
    for command in (first, second):
        start = time.monotonic()
        subprocess.run(["sh", "-c", command], stdout=subprocess.DEVNULL, check=True)
        times[command].append(time.monotonic() - start)
a, b = (times[c][1:] for c in (first, second))
pairs = statistics.median(x / y for x, y in zip(a, b))
a, b = statistics.median(a), statistics.median(b)
print(f"median   command {a:.4f} s   tool {b:.4f} s")
print(f"ratio    {a / b:.3f} (medians)   {pairs:.3f} (median of run pairs)")
PAIRS
}
