// The add-on modules of one folder, each loaded with dlopen and load_archiver as the desktop
// host loads them, and the choice of the add-on for an archive.
//
// Loading a module costs a fraction of a millisecond, and a command needs one of them: what
// the choice reads of each (its type name, extension, MIME types) is kept in an index in the
// user's cache folder, and a module is loaded when it is used. A module whose file changed
// since it was described, or that the index does not hold, is loaded to be described anew.
#ifndef _ADDON_CATALOG_H
#define _ADDON_CATALOG_H

#include <Archiver.h>

#include "FileStamp.h"

#include <atomic>
#include <string>
#include <vector>

struct LoadedModule {
	std::string file;				// the module's path
	FileStamp stamp;				// which build of the file was described
	void* handle = nullptr;
	Archiver* archiver = nullptr;	// null until it is loaded, and when it could not be used
	std::string problem;			// why it could not be used

	// What the choice reads, from the index or from the loaded add-on.
	bool described = false;
	std::string type;
	std::string extension;
	std::vector<std::string> mimeTypes;	// preferred first
	bool needsTempDirectory = false;

	bool Usable() const { return described && problem.empty(); }
};

class AddonCatalog {
public:
	AddonCatalog() {}
	~AddonCatalog();
	AddonCatalog(const AddonCatalog&) = delete;
	AddonCatalog& operator=(const AddonCatalog&) = delete;

	// Finds every module (*.so) of the folder, in name order, and describes each, loading the
	// ones the index does not describe; false when the folder cannot be read. indexPath empty:
	// the user's cache folder; "-": no index.
	bool Load(const std::string& folder, const std::string& indexPath = "");
	// Loads every module not loaded yet: for what needs each add-on object.
	void LoadAll();
	const std::vector<LoadedModule>& Modules() const { return fModules; }
	bool AnyUsable() const;
	// The type names of the usable add-ons, in load order: "tar, gzip, zip".
	std::string TypeNames() const;
	bool AnyNeedsTempDirectory() const { return fNeedsTempDirectory.load(); }
	// An add-on object that is loaded, or null: safe from any thread.
	Archiver* AnyLoaded() const { return fFirstLoaded.load(); }

	// By type name ("tar", "7zip"), without case.
	Archiver* ByType(const std::string& typeName);
	// For an existing archive: its sniffed MIME type (the zip family's members and a zip behind
	// a program as zip, a rar, 7z or lzh archive behind a program as that format), then its
	// name (a later volume of a set by the set's name). sniffed gets the type.
	Archiver* ForArchive(const std::string& path, std::string& sniffed);
	// For an archive to be made: its name.
	Archiver* ForName(const std::string& path);
	// The add-on whose MIME list matches the type best (MimeMatch), or null.
	Archiver* ForMimeType(const std::string& type);

	// The index file for the user: under XDG_CACHE_HOME, else HOME/.cache; empty when neither
	// names an absolute folder.
	static std::string DefaultIndexPath();

private:
	enum Choice { kByType, kByMimeType, kByName };
	// The usable module that matches best, loaded; a module that fails to load is passed over.
	Archiver* Choose(Choice choice, const std::string& key);
	int Score(const LoadedModule& module, Choice choice, const std::string& key) const;
	bool LoadModule(LoadedModule& module);
	void ReadIndex();
	void WriteIndex() const;

	std::string fFolder;
	std::string fIndexPath;
	std::vector<LoadedModule> fModules;
	bool fIndexChanged = false;
	std::atomic<bool> fNeedsTempDirectory{false};
	std::atomic<Archiver*> fFirstLoaded{nullptr};
};

// The MIME types an add-on registered, preferred first.
std::vector<std::string> MimeTypesOf(Archiver* archiver);

#endif
