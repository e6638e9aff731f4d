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
