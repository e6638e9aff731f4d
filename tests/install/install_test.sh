#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it from there with no build tree on any
# path: the command's formats and a create, list, extract round trip; a small host built with
# pkg-config against the installed headers that loads an installed add-on; and the Debian
# package's contents and control fields.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
archive=$prefix/bin/archive
[ -x "$archive" ] || fail "no bin/archive"
[ -f "$prefix/share/man/man1/archive.1.gz" ] || fail "no manual page"
[ -f "$prefix/share/bash-completion/completions/archive" ] || fail "no bash completion"
ls "$prefix"/lib/libarchiver_host.so.1 >/dev/null || fail "no library with its soname"
readelf -d "$archive" | grep -q 'RUNPATH.*\$ORIGIN' || fail "the command's run path is not relative"

# A clean environment: nothing of the build tree on PATH or LD_LIBRARY_PATH.
run() { env -i HOME="$work" PATH=/usr/bin:/bin "$@"; }
run "$archive" formats > "$work/formats.txt"
grep -q "module     $prefix/lib/archive/addons/fmt_tar.so" "$work/formats.txt" \
	|| fail "installed add-ons not found: $(cat "$work/formats.txt")"
grep -q "$build_dir" "$work/formats.txt" && fail "the installed command loads the build's add-ons"

mkdir -p "$work/in/sub" "$work/out"
printf 'alpha\n' > "$work/in/a file.txt"
printf 'beta\n' > "$work/in/sub/b.txt"
for archive_name in round.tar.gz round.zip; do
	(cd "$work/in" && run "$archive" create "$work/$archive_name" "a file.txt" sub) >/dev/null
	run "$archive" list "$work/$archive_name" | grep -q "sub/b.txt" || fail "$archive_name lists wrong"
	rm -rf "$work/out"/*
	run "$archive" extract "$work/$archive_name" -C "$work/out" >/dev/null
	diff -r "$work/in" "$work/out" || fail "$archive_name did not round-trip"
done

# The installed completion asks the installed command for formats and settings items, with
# the --addons folder the line names. The common options stand before or after the command's
# name, and each command's own options come after it.
mkdir -p "$work/no-addons"
completions=$(run bash -c '
	source "$1"
	export PATH=$2:$PATH
	# complete_at N WORD...: completes word N of the line.
	complete_at() { COMP_CWORD=$1; shift; COMP_WORDS=("$@"); COMPREPLY=()
		_archive; printf "%s\n" "${COMPREPLY[@]}"; }
	complete_words() { complete_at $(($# - 1)) "$@"; }
	section() { echo "[$1]"; shift; "$@"; }
	section format complete_words archive --format ""
	section set complete_words archive add x.zip --set "Compression"
	section set-first complete_at 2 archive --set "Compression" add "my x.zip"
	section set-quoted complete_words archive list "\"my x.zip\"" --set "Compression"
	section command-after-option complete_words archive --no-progress ""
	section common-after-command complete_words archive list x.zip --
	section extract-options complete_words archive --password extract x.zip --
	section empty-addons complete_words archive --addons "$3" --format ""
	section empty-addons-set complete_words archive --addons "$3" add x.zip --set "Compression"
	section comment-text complete_words archive comment x.zip --set ""' _ \
	"$prefix/share/bash-completion/completions/archive" "$prefix/bin" "$work/no-addons")
# The lines of one section of the completions.
section() { awk -v name="[$1]" '/^\[/ { inside = $0 == name; next } inside' <<<"$completions"; }
section format | grep -qx "zip" || fail "completion lacks the format zip: $completions"
for name in set set-first set-quoted; do
	section "$name" | grep -qxF 'Compression\ Level/9\ \(Best\,\ default\)' \
		|| fail "completion lacks zip's settings ($name): $completions"
done
section command-after-option | grep -qx "extract" \
	|| fail "no command offered after a common option: $completions"
for option in --format --set --password --no-progress --addons; do
	section common-after-command | grep -qx -- "$option" \
		|| fail "$option not offered after the command: $completions"
	section extract-options | grep -qx -- "$option" \
		|| fail "$option not offered with extract: $completions"
done
section extract-options | grep -qx -- "--overwrite" \
	|| fail "extract lacks --overwrite: $completions"
section common-after-command | grep -qx -- "--overwrite" \
	&& fail "list offered extract's --overwrite: $completions"
for name in empty-addons empty-addons-set comment-text; do
	[ -z "$(section "$name")" ] || fail "completion offered something for $name: $completions"
done

# A host program built against the installed contract alone.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
c++ -o "$work/list_host" "$source_dir/tests/install/list_host.cpp" \
	$(pkg-config --cflags --libs archiver-host) -ldl -Wl,-rpath,"$prefix/lib"
addons=$(realpath "$(pkg-config --variable=addondir archiver-host)")
[ "$addons" = "$prefix/lib/archive/addons" ] || fail "pkg-config addondir is $addons"
run "$work/list_host" "$addons/fmt_gzip.so" "$work/round.tar.gz" > "$work/host.txt"
grep -qx "sub/b.txt 5" "$work/host.txt" || fail "host listing: $(cat "$work/host.txt")"

# The CMake package finds the same library.
mkdir -p "$work/cmake-host"
cat > "$work/cmake-host/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(list_host CXX)
find_package(ArchiverHost REQUIRED)
add_executable(list_host $source_dir/tests/install/list_host.cpp)
target_link_libraries(list_host PRIVATE ArchiverHost::archiver_host \${CMAKE_DL_LIBS})
file(WRITE \${CMAKE_BINARY_DIR}/addon_dir.txt "\${ARCHIVER_ADDON_DIR}")
CMAKE
cmake -S "$work/cmake-host" -B "$work/cmake-host/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-host/build" >/dev/null
[ "$(realpath "$(cat "$work/cmake-host/build/addon_dir.txt")")" = "$prefix/lib/archive/addons" ] \
	|| fail "ARCHIVER_ADDON_DIR wrong"
run "$work/cmake-host/build/list_host" "$addons/fmt_zip.so" "$work/round.zip" \
	| grep -qx "a file.txt 6" || fail "host built with the CMake package cannot list"

# The Debian packages: the runtime and what a host is built against.
(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/packages" \
	>/dev/null 2>&1) || fail "cpack failed"
deb=$(ls "$work"/packages/archive-addons_*.deb)
dev_deb=$(ls "$work"/packages/archive-addons-dev_*.deb)
control=$(dpkg-deb -f "$deb")
depends=$(grep '^Depends:' <<<"$control")
for package in xz-utils bzip2 libmagic1; do
	grep -qE "[ ,]$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# Essential packages are named with a version or not at all.
for package in tar gzip; do
	grep -qE "[ ,]$package(,|$)" <<<"$depends" && fail "Depends names essential $package: $depends"
done
grep -q '^Recommends: zip, unzip, p7zip-full, arj, jlha-utils' <<<"$control" || fail "Recommends"
grep -q '^Suggests: rar, unrar' <<<"$control" || fail "Suggests"
grep -q '^Depends: archive-addons (= ' <<<"$(dpkg-deb -f "$dev_deb")" || fail "the -dev package's Depends"
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'post(inst|rm)$')" ] \
	|| fail "the package has maintainer scripts: dpkg -r would leave it in state rc"
contents=$(dpkg-deb -c "$deb")
for path in './usr/bin/archive' './usr/lib/(.*/)?archive/addons/fmt_zip.so' \
	'./usr/share/man/man1/archive.1.gz' './usr/share/bash-completion/completions/archive' \
	'./usr/lib/libarchiver_host.so.1' './usr/share/doc/archive-addons/copyright'; do
	grep -qE " $path( |$)" <<<"$contents" || fail "the package lacks $path"
done
dev_contents=$(dpkg-deb -c "$dev_deb")
for path in './usr/include/archiver/Archiver.h' './usr/lib/(.*/)?pkgconfig/archiver-host.pc' \
	'./usr/lib/libarchiver_host.so'; do
	grep -qE " $path( |$)" <<<"$dev_contents" || fail "the -dev package lacks $path"
done
if command -v lintian >/dev/null; then
	tags=$(lintian --tag-display-limit 0 "$deb" "$dev_deb" 2>&1 | grep -E '^[EW]: ' || true)
	[ -z "$tags" ] || fail "lintian: $tags"
fi
echo "install test: 1 passed, 0 failed"
