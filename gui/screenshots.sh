#!/bin/sh
# Starts the real archive-manager under Xvfb on three sample archives and saves what the screen
# shows as PNG files in BUILD_DIR/screenshots/ (not part of the sources):
#   zip.png           a small zip: folders, sizes, a name whose bytes are not UTF-8
#   rar-password.png  a rar whose names are encrypted: the window asks for its password
#   7z-100000.png     a 7z of 100,000 members (100 folders of 1,000)
# Usage: gui/screenshots.sh [BUILD_DIR]   (default: build/ beside gui/); SHOTS="zip" takes
# some of them only (zip, rar, 7z; default all three).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
app="$build/bin/archive-manager"
out="$build/screenshots"
[ -x "$app" ] || { echo "no $app: build the archive-manager target" >&2; exit 1; }
for tool in Xvfb import zip rar 7za; do
	command -v "$tool" >/dev/null || { echo "screenshots.sh needs $tool" >&2; exit 1; }
done
mkdir -p "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/archive-manager-shots-XXXXXX")
server=""
app_pid=""
cleanup() {
	[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
	[ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
	rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of its own: Xvfb picks a free number and writes it.
Xvfb -screen 0 1100x700x24 -nolisten tcp -displayfd 3 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do
	[ -s "$work/display" ] && break
	sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
# The window's settings and the add-on index stay in the scratch folder.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
unset QT_QPA_PLATFORM

# The samples, made with the formats' own tools.
mkdir -p "$work/sample/docs/notes" "$work/sample/pictures"
(
	cd "$work/sample"
	printf 'An archive manager on the archive add-ons.\n' > README.txt
	head -c 200000 /dev/urandom > pictures/holiday.jpg
	yes 'a line of notes' | head -n 20000 > docs/notes/long.txt
	printf 'plan\n' > docs/plan.txt
	printf 'latin\n' > "$(printf 'docs/caf\351.txt')"
	zip -qr "$work/sample.zip" README.txt docs pictures
	rar a -idq '-hpopen sesame' "$work/secret.rar" README.txt docs
)
shots=" ${SHOTS:-zip rar 7z} "
if [ "${shots#* 7z }" != "$shots" ]; then
	mkdir -p "$work/many"
	for folder in $(seq -w 0 99); do
		mkdir "$work/many/d$folder"
		(cd "$work/many/d$folder" && seq -f "member-%04g.txt" 0 999 | xargs touch)
	done
	(cd "$work/many" && 7za a -bd -mx0 "$work/many.7z" . >/dev/null)
fi

# shoot ARCHIVE NAME: the window on the archive, once it has shown its listing.
shoot() {
	: > "$work/shown"
	"$app" --report-shown "$1" >"$work/shown" 2>"$work/app.log" &
	app_pid=$!
	for _ in $(seq 600); do
		[ -s "$work/shown" ] && break
		kill -0 "$app_pid" 2>/dev/null || break
		sleep 0.1
	done
	[ -s "$work/shown" ] || { echo "archive-manager did not show $1:" >&2; cat "$work/app.log" >&2; exit 1; }
	# Time to paint what follows the listing (a dialog, the expanded rows).
	sleep 1.5
	import -window root "$out/$2"
	echo "$2: $(cat "$work/shown")"
	kill "$app_pid" 2>/dev/null || true
	wait "$app_pid" 2>/dev/null || true
	app_pid=""
}

[ "${shots#* zip }" = "$shots" ] || shoot "$work/sample.zip" zip.png
[ "${shots#* rar }" = "$shots" ] || shoot "$work/secret.rar" rar-password.png
[ "${shots#* 7z }" = "$shots" ] || shoot "$work/many.7z" 7z-100000.png
echo "screenshots in $out"
