// Matching an archive to an add-on: by the sniffed MIME type against the add-on's list, then by
// the file name's extension.
#ifndef _FORMAT_MATCH_H
#define _FORMAT_MATCH_H

#include <string>
#include <vector>

// The sniffer's names and the add-ons' lists spell some types differently
// ("application/x-lzh-compressed" and "application/x-lzh", "application/vnd.rar" and
// "application/x-rar"). Both sides are reduced to a key: lower case, the "application/" part,
// a leading "x-" or "vnd." and a trailing "-compressed" taken off.
std::string MimeKey(const std::string& type);

// 2 for an exact match with an entry of the list, 1 for a match of keys, 0 for none.
int MimeMatch(const std::string& sniffed, const std::vector<std::string>& list);

// The name of the set a volume belongs to: "NAME.part2.rar", "NAME.r00" and "NAME.s01" give
// "NAME.rar", "NAME.7z.002" gives "NAME.7z", "NAME.z01" "NAME.zip", "NAME.a01" "NAME.arj"; any
// other name is its own.
std::string VolumeSetName(const std::string& fileName);

// How many characters of the file name the add-on's extension explains: its whole extension
// (".tar.gz"), else its last part (".gz"), compared without case; short forms such as ".tgz"
// are read as the long form first, and so is a later volume of a set by the set's name
// ("NAME.r00", "NAME.7z.002", "NAME.z01", "NAME.a01" as ".rar", ".7z", ".zip", ".arj"): a volume
// that carries no signature of its own goes by its name. 0 when the name does not end so.
size_t ExtensionMatch(const std::string& fileName, const std::string& extension);

// The zip family under the names libmagic gives its members: Java archives, EPUB, OpenDocument
// and Office Open XML files, Android packages and others built on zip answer "application/zip"
// here; any other type gives "".
std::string ZipFamilyType(const std::string& sniffed);

// Whether the file ends as a zip archive does: an end-of-central-directory record whose
// comment reaches exactly to the end of the file. So a zip behind a program (a self-extractor)
// is known whatever libmagic calls the program.
bool EndsAsZip(const std::string& path);

// How far past the program of a self-extractor its archive is looked for.
const size_t kProgramSearchWindow = 1 << 20;

// The MIME type of a rar, 7z or lzh archive that a DOS or Windows program (MZ) carries behind
// it, a self-extractor, or "": the format's signature is looked for from the program's end (its
// last PE section, or the DOS image), kProgramSearchWindow bytes at most, and taken where the
// header that follows it checks out.
std::string ArchiveBehindProgram(const std::string& path);

// Whether the file begins as the add-on of that type name ("tar", "zip", ...) expects its
// archives to: the format's own signature, which libmagic knows too. False for a type of no
// known signature. A file named for one format that begins with its signature is taken by its
// add-on without running libmagic's tests, which take up to a millisecond.
bool StartsAs(const std::string& typeName, const std::string& path);

#endif
