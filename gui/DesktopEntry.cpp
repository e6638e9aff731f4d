// Writes the desktop entry of archive-manager from its template, with the MIME types of the
// add-ons in a folder: archive-manager-desktop ADDON_FOLDER TEMPLATE OUTPUT. "@MIME_TYPES@" in
// the template becomes the types, each followed by ";", in the add-ons' order.
#include "AddonCatalog.h"

#include <map>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace {

// The names the shared MIME database of the desktops gives to the formats the add-ons name
// otherwise, or to archives inside them (a compressed tar is its own type there, a subclass of
// its compressor's): without them a file manager would offer no archive manager for a .rar,
// .lzh or .tar.gz.
const std::multimap<std::string, std::string> kDesktopNames = {
	{"application/x-rar", "application/vnd.rar"},
	{"application/x-lzh", "application/x-lha"},
	{"application/x-lzh", "application/x-lzh-compressed"},
	{"application/gzip", "application/x-compressed-tar"},
	{"application/x-bzip2", "application/x-bzip"},
	{"application/x-bzip2", "application/x-bzip-compressed-tar"},
	{"application/x-bzip2", "application/x-bzip2-compressed-tar"},
	{"application/x-xz", "application/x-xz-compressed-tar"},
	{"application/zstd", "application/x-zstd-compressed-tar"},
	{"application/x-tar", "application/x-gtar"},
};

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 4) {
		std::cerr << "usage: archive-manager-desktop ADDON_FOLDER TEMPLATE OUTPUT\n";
		return 2;
	}
	AddonCatalog catalog;
	if (!catalog.Load(argv[1], "-")) {
		std::cerr << "archive-manager-desktop: cannot read " << argv[1] << "\n";
		return 1;
	}
	catalog.LoadAll();
	std::string types;
	std::set<std::string> seen;
	auto add = [&](const std::string& type) {
		if (type.find_first_of(";\n") == std::string::npos && seen.insert(type).second)
			types += type + ";";
	};
	for (const LoadedModule& module : catalog.Modules()) {
		if (!module.Usable())
			continue;
		for (const std::string& type : module.mimeTypes)
			add(type);
		for (const std::string& type : module.mimeTypes) {
			auto [first, last] = kDesktopNames.equal_range(type);
			for (auto name = first; name != last; ++name)
				add(name->second);
		}
	}
	if (types.empty()) {
		std::cerr << "archive-manager-desktop: no add-on in " << argv[1] << " names a type\n";
		return 1;
	}
	std::ifstream in(argv[2]);
	std::stringstream text;
	text << in.rdbuf();
	std::string entry = text.str();
	const std::string marker = "@MIME_TYPES@";
	size_t at = entry.find(marker);
	if (!in || at == std::string::npos) {
		std::cerr << "archive-manager-desktop: no " << marker << " in " << argv[2] << "\n";
		return 1;
	}
	entry.replace(at, marker.size(), types);
	std::ofstream out(argv[3]);
	out << entry;
	return out.good() ? 0 : 1;
}
