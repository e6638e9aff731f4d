// The add-on modules of one folder, each loaded with dlopen and load_archiver as the desktop
// host loads them, and the choice of the add-on for an archive.
#ifndef _ADDON_CATALOG_H
#define _ADDON_CATALOG_H

#include <Archiver.h>

#include <string>
#include <vector>

struct LoadedModule {
	std::string file;				// the module's path
	void* handle = nullptr;
	Archiver* archiver = nullptr;	// null when the module could not be used
	std::string problem;			// why not
};

class AddonCatalog {
public:
	AddonCatalog() {}
	~AddonCatalog();
	AddonCatalog(const AddonCatalog&) = delete;
	AddonCatalog& operator=(const AddonCatalog&) = delete;

	// Loads every module (*.so) of the folder, in name order; false when the folder cannot be
	// read.
	bool Load(const std::string& folder);
	const std::vector<LoadedModule>& Modules() const { return fModules; }
	std::vector<Archiver*> Archivers() const;
	// The type names of the usable add-ons, in load order: "tar, gzip, zip".
	std::string TypeNames() const;
	bool AnyNeedsTempDirectory() const;

	// By type name ("tar", "7zip"), without case.
	Archiver* ByType(const std::string& typeName) const;
	// For an existing archive: its sniffed MIME type (the zip family's members and a zip behind
	// a program as zip), then its name. sniffed gets the type.
	Archiver* ForArchive(const std::string& path, std::string& sniffed) const;
	// For an archive to be made: its name.
	Archiver* ForName(const std::string& path) const;
	// The add-on whose MIME list matches the type best (MimeMatch), or null.
	Archiver* ForMimeType(const std::string& type) const;

private:
	std::vector<LoadedModule> fModules;
};

// The MIME types an add-on registered, preferred first.
std::vector<std::string> MimeTypesOf(Archiver* archiver);

#endif
