/*
 * Loads the shared modules of a folder, keeps the one add-on object each gives, and picks among
 * them by type name, MIME type or file name. Load fills fModules, and the lookups go through
 * Archivers(), which leaves out the modules that failed. The pointers handed out belong to the
 * catalog and die with it, so callers must neither delete them nor use them after it is gone. Load
 * order matters: it settles ties between equal matches.
 */
#include "AddonCatalog.h"

#include "FormatMatch.h"

#include <Mime.h>

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

typedef Archiver* (*ArchiverFactory)();

bool IsModuleName(const std::string& name)
{
	return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
}

std::string LeafOf(const std::string& path)
{
	size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

}	// namespace

std::vector<std::string> MimeTypesOf(Archiver* archiver)
{
	std::vector<std::string> types;
	BList* list = archiver->MimeTypeList();
	for (int32 i = 0; i < list->CountItems(); i++)
		if (const char* type = static_cast<const char*>(list->ItemAt(i)))
			types.push_back(type);
	return types;
}

AddonCatalog::~AddonCatalog()
{
	// Objects first: their code lives in the modules.
	for (LoadedModule& module : fModules)
		delete module.archiver;
	// A module without load_archiver, or whose factory gave null, still has an open handle to
	// close.
	for (LoadedModule& module : fModules)
		if (module.handle != nullptr)
			dlclose(module.handle);
}

bool AddonCatalog::Load(const std::string& folder)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return false;
	std::vector<std::string> files;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		std::string path = folder + "/" + name;
		// stat follows links, so a link to a module file counts as one.
		struct stat info;
		if (IsModuleName(name) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
			files.push_back(path);
	}
	closedir(dir);
	// readdir gives no fixed order; sorting makes the load order, and so the choice between equal
	// matches, repeatable.
	std::sort(files.begin(), files.end());

	for (const std::string& file : files) {
		// A module that fails is still recorded, with its reason, so one bad file neither stops
		// the rest nor disappears from Modules().
		LoadedModule module;
		module.file = file;
		module.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (module.handle == nullptr) {
			const char* problem = dlerror();
			module.problem = problem ? problem : "cannot be loaded";
		} else if (auto factory = (ArchiverFactory)dlsym(module.handle, "load_archiver")) {
			module.archiver = factory();
			if (module.archiver == nullptr)
				module.problem = "load_archiver gave no add-on";
			else
				module.archiver->BuildDefaultMenu();
		} else
			module.problem = "no load_archiver";
		fModules.push_back(std::move(module));
	}
	return true;
}

std::vector<Archiver*> AddonCatalog::Archivers() const
{
	std::vector<Archiver*> archivers;
	for (const LoadedModule& module : fModules)
		if (module.archiver != nullptr)
			archivers.push_back(module.archiver);
	return archivers;
}

std::string AddonCatalog::TypeNames() const
{
	std::string names;
	for (Archiver* archiver : Archivers())
		names += std::string(names.empty() ? "" : ", ") + archiver->ArchiveType();
	return names;
}

bool AddonCatalog::AnyNeedsTempDirectory() const
{
	for (Archiver* archiver : Archivers())
		if (archiver->NeedsTempDirectory())
			return true;
	return false;
}

Archiver* AddonCatalog::ByType(const std::string& typeName) const
{
	for (Archiver* archiver : Archivers())
		if (strcasecmp(archiver->ArchiveType(), typeName.c_str()) == 0)
			return archiver;
	return nullptr;
}

Archiver* AddonCatalog::ForArchive(const std::string& path, std::string& sniffed) const
{
	// The sniffed type is asked before the extension: the exact type first, then zip for its
	// family, then the EndsAsZip check, and ForName only when those found no add-on.
	BMimeType type;
	sniffed.clear();
	if (BMimeType::GuessMimeType(path.c_str(), &type) == B_OK)
		sniffed = type.Type();
	Archiver* best = ForMimeType(sniffed);
	// Files built on zip, and a zip behind a program, go to the add-on that takes zip.
	if (best == nullptr && !ZipFamilyType(sniffed).empty())
		best = ForMimeType(ZipFamilyType(sniffed));
	if (best == nullptr && EndsAsZip(path))
		best = ForMimeType("application/zip");
	return best != nullptr ? best : ForName(path);
}

Archiver* AddonCatalog::ForMimeType(const std::string& type) const
{
	Archiver* best = nullptr;
	int bestMatch = 0;
	for (Archiver* archiver : Archivers()) {
		int match = MimeMatch(type, MimeTypesOf(archiver));
		// Strictly greater, so 0 never wins and the earlier add-on keeps a tie.
		if (match > bestMatch) {
			best = archiver;
			bestMatch = match;
		}
	}
	return best;
}

Archiver* AddonCatalog::ForName(const std::string& path) const
{
	Archiver* best = nullptr;
	size_t bestLength = 0;
	std::string leaf = LeafOf(path);
	for (Archiver* archiver : Archivers()) {
		// The longest match wins: for "a.tar.gz", 7 characters of ".tar.gz" beat 3 of ".gz".
		size_t length = ExtensionMatch(leaf, archiver->ArchiveExtension());
		if (length > bestLength) {
			best = archiver;
			bestLength = length;
		}
	}
	return best;
}
