#!/bin/sh
# fmt_lha beside the bare reader it runs (lhasa, where installed; else jlha): the archive
# command's listing of 10,000 members, and the add-on listing and extracting 100,000 members
# with progress. The archives are made by jlha, the writer.
# Usage: bench/lha.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build; build addon_bench and
# fmt_lha there first; the first part also uses the archive command). Targets: listing <= 1.05,
# extraction <= 1.10 (ratio of medians), both reading through a pipe. With jlha alone the
# add-on's extraction also reads every written file back against its listed CRC, which jlha
# does not check: its ratio then says what that costs.
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
reader=$lha_reader

# The archive command against the bare tool's short listing, 10,000 members, both read through a
# pipe.
mkdir "$work/ten"
for folder in $(seq 0 9); do
	mkdir "$work/ten/d$folder"
	(cd "$work/ten/d$folder" && touch $(seq -f "member-%04g.txt" 0 999))
done
(cd "$work/ten" && lha -a2 "$work/ten.lzh" . >/dev/null)
rm -rf "$work/ten"
echo "== archive list of 10,000 members beside $reader l"
pair_pipes "$runs" "'$build/bin/archive' list '$work/ten.lzh' | cat" \
	"$reader l '$work/ten.lzh' | cat"
echo

make_many "$work/many"
(cd "$work/many" && lha -a2 "$work/many.lzh" . >/dev/null)
rm -rf "$work/many"

# The add-on reads the tool's output through a pipe: so does the bare tool here.
echo "== listing $("$reader" -v "$work/many.lzh" | grep -c -- '-lh') members"
"$bench" --addon fmt_lha --op list --archive "$work/many.lzh" --runs "$runs" \
	-- sh -c '"$0" -v "$1" | cat' "$reader" "$work/many.lzh"
echo
echo "== extracting the same members"
"$bench" --addon fmt_lha --op extract --archive "$work/many.lzh" --runs "$runs" \
	-- sh -c '"$0" -xfw="$1" "$2" | cat' "$reader" {dest} "$work/many.lzh"
