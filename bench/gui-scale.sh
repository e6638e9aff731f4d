#!/bin/sh
# The desktop window at scale: the time until archive-manager shows the tree of a
# 1,000,000-member archive, and its peak memory, beside `archive list` on the same archive
# (its table written to /dev/null), in pairs (window, command, window, ...).
#
# Usage: bench/gui-scale.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  holds bin/archive-manager, bin/archive and addons/ (default: build/)
#   RUNS       counted pairs after one uncounted pair (default 3)
#   FORMAT=tar|zip|7z   the archive's format (default tar: the fastest listing, so the window's
#                       own share shows most); MEMBERS=N (default 1000000, 1,000 a folder)
#   ADDONS=DIR            the add-ons both load (default BUILD_DIR/addons)
#   ARCHIVE_COMMAND=PATH  another build's archive command, ARCHIVE_ADDONS=DIR its add-ons
#   ARCHIVE=PATH          an archive made before, instead of making one
# The window runs on the offscreen platform with --quit-when-shown: it leaves as soon as the
# listing is painted, and the time is taken when it says so. Targets: at most 1.3 times the
# command's time, at most 2 times its peak resident size.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-3}
format=${FORMAT:-tar}
members=${MEMBERS:-1000000}
window="$build/bin/archive-manager"
command=${ARCHIVE_COMMAND:-$build/bin/archive}
addons=${ADDONS:-$build/addons}
command_addons=${ARCHIVE_ADDONS:-$addons}
for program in "$window" "$command"; do
	[ -x "$program" ] || { echo "no $program: build archive-manager and archive" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/gui-scale-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

folders=$(( (members + 999) / 1000 ))
if [ -n "${ARCHIVE:-}" ]; then
	archive=$ARCHIVE
else
	echo "making $members empty members in $folders folders ($format)..."
	mkdir "$work/src"
	i=0
	while [ "$i" -lt "$folders" ]; do
		count=$(( members - i * 1000 < 1000 ? members - i * 1000 : 1000 ))
		mkdir "$work/src/d$i"
		(cd "$work/src/d$i" && seq -f "member-%04g.txt" 0 $((count - 1)) | xargs touch)
		i=$((i + 1))
	done
	case "$format" in
		tar) archive="$work/many.tar"; (cd "$work/src" && tar -cf "$archive" .) ;;
		zip) archive="$work/many.zip"; (cd "$work/src" && zip -qr0 "$archive" .) ;;
		7z) archive="$work/many.7z"; (cd "$work/src" && 7za a -bd -mx0 "$archive" . >/dev/null) ;;
		*) echo "FORMAT is tar, zip or 7z" >&2; exit 2 ;;
	esac
	rm -rf "$work/src"
fi

export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
python3 - "$runs" "$window" "$command" "$addons" "$command_addons" "$archive" <<'PAIRS'
import os, statistics, subprocess, sys, time
runs, window, command, addons, command_addons, archive = int(sys.argv[1]), *sys.argv[2:]
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")

def run_window():
    start = time.monotonic()
    child = subprocess.Popen([window, "--quit-when-shown", "--addons", addons, archive],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    line = child.stdout.readline()
    shown = time.monotonic() - start
    child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = status
    if status != 0 or not line.startswith(b"shown"):
        sys.exit("archive-manager failed: %r (status %d)" % (line, status))
    return shown, usage.ru_maxrss

def run_command():
    start = time.monotonic()
    child = subprocess.Popen([command, "--addons", command_addons, "list", archive],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.monotonic() - start
    child.returncode = status
    if status != 0:
        sys.exit("archive list failed (status %d)" % status)
    return elapsed, usage.ru_maxrss

times = {"window": [], "command": []}
memory = {"window": [], "command": []}
for n in range(runs + 1):
    for name, measure in (("window", run_window), ("command", run_command)):
        elapsed, rss = measure()
        if n > 0:
            times[name].append(elapsed)
            memory[name].append(rss)
w, c = statistics.median(times["window"]), statistics.median(times["command"])
pairs = statistics.median(a / b for a, b in zip(times["window"], times["command"]))
wm, cm = max(memory["window"]), max(memory["command"])
print(f"archive  {os.path.basename(archive)}, {runs} pairs")
print(f"time     window (tree shown) {w:.3f} s   archive list {c:.3f} s")
print(f"ratio    {w / c:.3f} (medians)   {pairs:.3f} (median of pairs)   target 1.3")
print(f"memory   window {wm / 1024:.1f} MiB   archive list {cm / 1024:.1f} MiB   "
      f"ratio {wm / cm:.3f}   target 2")
PAIRS
