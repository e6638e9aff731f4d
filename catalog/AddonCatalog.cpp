#include "AddonCatalog.h"

#include "FileSystem.h"
#include "FormatMatch.h"

#include <Mime.h>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

typedef Archiver* (*ArchiverFactory)();

bool IsModuleName(const std::string& name)
{
	return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
}

// The index: a first line naming its form, then a section for each add-on folder, the one
// written last first. Each section is a "folder" line and a "module" line for each usable
// module: its leaf name, stamp, type name, extension, whether it needs the temporary folder,
// and its MIME types, separated by tabs.
const char* const kIndexForm = "archive add-on index 1";
// Sections kept for other folders (test folders, other installs): the file stays small.
const size_t kOtherFoldersKept = 7;
// A larger file is no index of ours.
const off_t kIndexLimit = 1 << 20;

std::vector<std::string> Split(const std::string& line, char separator)
{
	std::vector<std::string> fields;
	size_t start = 0;
	for (;;) {
		size_t end = line.find(separator, start);
		fields.push_back(line.substr(start, end == std::string::npos ? end : end - start));
		if (end == std::string::npos)
			return fields;
		start = end + 1;
	}
}

// A text that can stand in a field: no separator, no line end.
bool Storable(const std::string& text)
{
	return text.find_first_of("\t\n") == std::string::npos;
}

// The index's sections by folder, in file order; empty when the file is missing or of no
// known form.
std::vector<std::pair<std::string, std::vector<std::string>>> ReadSections(
	const std::string& path)
{
	std::vector<std::pair<std::string, std::vector<std::string>>> sections;
	std::ifstream file(path);
	struct stat info;
	if (!file || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
		|| info.st_size > kIndexLimit)
		return sections;
	std::string line;
	if (!std::getline(file, line) || line != kIndexForm)
		return sections;
	while (std::getline(file, line)) {
		if (line.compare(0, 7, "folder\t") == 0)
			sections.push_back({line.substr(7), {}});
		else if (!sections.empty() && line.compare(0, 7, "module\t") == 0)
			sections.back().second.push_back(line);
	}
	return sections;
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
	for (LoadedModule& module : fModules)
		if (module.handle != nullptr)
			dlclose(module.handle);
}

std::string AddonCatalog::DefaultIndexPath()
{
	const char* cache = getenv("XDG_CACHE_HOME");
	std::string folder;
	if (cache != nullptr && cache[0] == '/')
		folder = cache;
	else if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/')
		folder = std::string(home) + "/.cache";
	else
		return "";
	return folder + "/archive/addons.index";
}

bool AddonCatalog::Load(const std::string& folder, const std::string& indexPath)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return false;
	char real[PATH_MAX];
	fFolder = realpath(folder.c_str(), real) != nullptr ? real : folder;
	fIndexPath = indexPath.empty() ? DefaultIndexPath() : indexPath == "-" ? "" : indexPath;
	std::vector<std::string> files;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		std::string path = folder + "/" + name;
		struct stat info;
		if (IsModuleName(name) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
			files.push_back(path);
	}
	closedir(dir);
	std::sort(files.begin(), files.end());

	for (const std::string& file : files) {
		LoadedModule module;
		module.file = file;
		module.stamp = FileStamp::Of(file.c_str(), true);
		fModules.push_back(std::move(module));
	}
	if (!fIndexPath.empty())
		ReadIndex();
	for (LoadedModule& module : fModules)
		if (!module.described)
			LoadModule(module);
	bool needsTemp = false;
	for (const LoadedModule& module : fModules)
		needsTemp = needsTemp || (module.Usable() && module.needsTempDirectory);
	fNeedsTempDirectory = needsTemp;
	if (fIndexChanged)
		WriteIndex();
	return true;
}

void AddonCatalog::LoadAll()
{
	for (LoadedModule& module : fModules)
		if (module.Usable() && module.archiver == nullptr)
			LoadModule(module);
	if (fIndexChanged)
		WriteIndex();
}

bool AddonCatalog::LoadModule(LoadedModule& module)
{
	bool wasDescribed = module.described;
	module.handle = dlopen(module.file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
	module.described = true;
	if (module.archiver == nullptr) {
		// The index names usable modules only.
		fIndexChanged = fIndexChanged || wasDescribed;
		return false;
	}
	Archiver* archiver = module.archiver;
	std::vector<std::string> types = MimeTypesOf(archiver);
	std::string type = archiver->ArchiveType() ? archiver->ArchiveType() : "";
	std::string extension = archiver->ArchiveExtension() ? archiver->ArchiveExtension() : "";
	bool needsTemp = archiver->NeedsTempDirectory();
	if (!wasDescribed || types != module.mimeTypes || type != module.type
		|| extension != module.extension || needsTemp != module.needsTempDirectory)
		fIndexChanged = true;
	module.mimeTypes = types;
	module.type = type;
	module.extension = extension;
	module.needsTempDirectory = needsTemp;
	Archiver* none = nullptr;
	fFirstLoaded.compare_exchange_strong(none, archiver);
	return true;
}

void AddonCatalog::ReadIndex()
{
	for (const auto& [folder, lines] : ReadSections(fIndexPath)) {
		if (folder != fFolder)
			continue;
		for (const std::string& line : lines) {
			std::vector<std::string> fields = Split(line, '\t');
			FileStamp stamp = fields.size() >= 6 ? FileStamp::FromText(fields[2]) : FileStamp();
			if (!stamp.Exists() || fields[3].empty() || (fields[5] != "0" && fields[5] != "1"))
				continue;
			for (LoadedModule& module : fModules) {
				if (module.described || LeafOf(module.file) != fields[1] || module.stamp != stamp)
					continue;
				module.described = true;
				module.type = fields[3];
				module.extension = fields[4];
				module.needsTempDirectory = fields[5] == "1";
				module.mimeTypes.assign(fields.begin() + 6, fields.end());
			}
		}
		break;
	}
	for (const LoadedModule& module : fModules)
		if (!module.described)
			fIndexChanged = true;
}

void AddonCatalog::WriteIndex() const
{
	if (fIndexPath.empty() || !Storable(fFolder))
		return;
	std::ostringstream text;
	text << kIndexForm << "\n" << "folder\t" << fFolder << "\n";
	for (const LoadedModule& module : fModules) {
		std::string leaf = LeafOf(module.file);
		bool storable = Storable(leaf) && Storable(module.type) && Storable(module.extension)
			&& !module.type.empty();
		for (const std::string& type : module.mimeTypes)
			storable = storable && Storable(type);
		if (!module.Usable() || !storable)
			continue;
		text << "module\t" << leaf << "\t" << module.stamp.Text() << "\t" << module.type << "\t"
			<< module.extension << "\t" << (module.needsTempDirectory ? "1" : "0");
		for (const std::string& type : module.mimeTypes)
			text << "\t" << type;
		text << "\n";
	}
	size_t kept = 0;
	for (const auto& [folder, lines] : ReadSections(fIndexPath)) {
		if (folder == fFolder || kept == kOtherFoldersKept)
			continue;
		kept++;
		text << "folder\t" << folder << "\n";
		for (const std::string& line : lines)
			text << line << "\n";
	}

	// A whole new file in place of the old, so that a command reading it meanwhile sees the
	// one or the other. What fails leaves the index as it was: it is only a shortcut.
	std::string parent = fIndexPath.substr(0, fIndexPath.find_last_of('/'));
	if (parent.empty() || !MakeFolders(parent, 0700))
		return;
	std::string scratch = fIndexPath + ".XXXXXX";
	int fd = mkstemp(&scratch[0]);
	if (fd < 0)
		return;
	std::string content = text.str();
	bool written = write(fd, content.data(), content.size()) == (ssize_t)content.size();
	if (close(fd) != 0 || !written || rename(scratch.c_str(), fIndexPath.c_str()) != 0)
		unlink(scratch.c_str());
}

bool AddonCatalog::AnyUsable() const
{
	for (const LoadedModule& module : fModules)
		if (module.Usable())
			return true;
	return false;
}

std::string AddonCatalog::TypeNames() const
{
	std::string names;
	for (const LoadedModule& module : fModules)
		if (module.Usable())
			names += std::string(names.empty() ? "" : ", ") + module.type;
	return names;
}

int AddonCatalog::Score(const LoadedModule& module, Choice choice, const std::string& key) const
{
	switch (choice) {
		case kByType:
			return strcasecmp(module.type.c_str(), key.c_str()) == 0 ? 1 : 0;
		case kByMimeType:
			return MimeMatch(key, module.mimeTypes);
		default:
			return (int)ExtensionMatch(LeafOf(key), module.extension);
	}
}

Archiver* AddonCatalog::Choose(Choice choice, const std::string& key)
{
	for (;;) {
		// The first of the best, in load order, as when every add-on was loaded to choose.
		LoadedModule* best = nullptr;
		int bestScore = 0;
		for (LoadedModule& module : fModules) {
			int score = module.Usable() ? Score(module, choice, key) : 0;
			if (score > bestScore) {
				best = &module;
				bestScore = score;
			}
		}
		if (best == nullptr)
			return nullptr;
		if (best->archiver != nullptr)
			return best->archiver;
		bool loaded = LoadModule(*best);
		if (fIndexChanged)
			WriteIndex();
		// An index that described the module otherwise than it is: choose again.
		if (loaded && Score(*best, choice, key) == bestScore)
			return best->archiver;
	}
}

Archiver* AddonCatalog::ByType(const std::string& typeName)
{
	return Choose(kByType, typeName);
}

Archiver* AddonCatalog::ForArchive(const std::string& path, std::string& sniffed)
{
	sniffed.clear();
	// A file named for a format that begins with that format's signature is its add-on's: the
	// content agrees with the name, and libmagic would name the same format.
	Archiver* named = ForName(path);
	if (named != nullptr && StartsAs(named->ArchiveType(), path))
		return named;
	BMimeType type;
	if (BMimeType::GuessMimeType(path.c_str(), &type) == B_OK)
		sniffed = type.Type();
	Archiver* best = ForMimeType(sniffed);
	// Files built on zip, and a zip behind a program, go to the add-on that takes zip.
	if (best == nullptr && !ZipFamilyType(sniffed).empty())
		best = ForMimeType(ZipFamilyType(sniffed));
	if (best == nullptr && EndsAsZip(path))
		best = ForMimeType("application/zip");
	// A rar, 7z or lzh archive behind a program: the add-on of that format, whether or not its
	// tool is installed (the host then says which tool is missing).
	if (best == nullptr) {
		std::string behind = ArchiveBehindProgram(path);
		if (!behind.empty())
			best = ForMimeType(behind);
	}
	return best != nullptr ? best : named;
}

Archiver* AddonCatalog::ForMimeType(const std::string& type)
{
	return Choose(kByMimeType, type);
}

Archiver* AddonCatalog::ForName(const std::string& path)
{
	return Choose(kByName, path);
}
