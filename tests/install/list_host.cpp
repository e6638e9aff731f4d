// A host built only against the installed headers and library: loads one installed add-on by
// path, opens an archive with it and prints each member's path and size.
#include <Archiver.h>
#include <ArchiverAddon.h>
#include <Entry.h>

#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: list_host ADDON ARCHIVE\n");
		return 2;
	}
	void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
	if (module == nullptr) {
		fprintf(stderr, "list_host: %s\n", dlerror());
		return 1;
	}
	typedef Archiver* (*Factory)();
	Factory load = reinterpret_cast<Factory>(dlsym(module, "load_archiver"));
	if (load == nullptr) {
		fprintf(stderr, "list_host: no load_archiver in %s\n", argv[1]);
		return 1;
	}
	Archiver* archiver = load();
	int status = 1;
	if (archiver->InitCheck() == RESULT_DONE) {
		archiver->BuildDefaultMenu();
		entry_ref ref;
		get_ref_for_path(argv[2], &ref);
		if (archiver->Open(&ref, nullptr) == RESULT_DONE) {
			BList* entries = archiver->EntriesList();
			for (int32 i = 0; i < entries->CountItems(); i++) {
				ArchiveEntry* entry = static_cast<ArchiveEntry*>(entries->ItemAt(i));
				printf("%s %s\n", entry->fPathStr, entry->fSizeStr);
			}
			status = 0;
		}
	}
	delete archiver;
	return status;
}
