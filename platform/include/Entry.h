// File-system entries: a reference to an entry by its absolute path, and an entry object
// that answers questions about it.
#ifndef _B_ENTRY_H
#define _B_ENTRY_H

#include <SupportDefs.h>

#include <string>
#include <time.h>

class BPath;

struct entry_ref {
	entry_ref();
	entry_ref(const entry_ref& other);
	entry_ref& operator=(const entry_ref& other);
	~entry_ref();

	status_t set_name(const char* name);	// replaces the last component
	const char* Path() const { return fPath.empty() ? nullptr : fPath.c_str(); }
	bool operator==(const entry_ref& other) const { return fPath == other.fPath; }
	bool operator!=(const entry_ref& other) const { return fPath != other.fPath; }

	char* name;	// the leaf, or null for an unset reference

private:
	friend status_t get_ref_for_path(const char* path, entry_ref* ref);
	void SetPath(const std::string& path);
	std::string fPath;
};

// The path need not exist; it is made absolute and normalised.
status_t get_ref_for_path(const char* path, entry_ref* ref);

class BEntry {
public:
	BEntry() {}
	// With traverse, a symbolic link stands for the entry it points at.
	BEntry(const char* path, bool traverse = false) { SetTo(path, traverse); }
	BEntry(const entry_ref* ref, bool traverse = false) { SetTo(ref, traverse); }

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	status_t GetName(char* buffer) const;	// B_FILE_NAME_LENGTH bytes
	status_t GetModificationTime(time_t* modified) const;
	status_t GetSize(off_t* size) const;
	status_t Remove();

private:
	status_t Stat(struct stat* info) const;

	std::string fPath;
	bool fTraverse = false;
	status_t fStatus = B_NO_INIT;
};

#endif
