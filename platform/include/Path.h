// An absolute, normalised path.
#ifndef _B_PATH_H
#define _B_PATH_H

#include <SupportDefs.h>

#include <string>

struct entry_ref;

class BPath {
public:
	BPath() {}
	BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);
	BPath(const entry_ref* ref);
	BPath(const BPath& other) = default;
	BPath& operator=(const BPath& other) = default;
	BPath& operator=(const char* path);

	// A relative path is taken from the current folder. "." and ".." components and repeated
	// or trailing slashes are resolved without touching the file system.
	status_t SetTo(const char* dir, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	void Unset();
	status_t Append(const char* relative, bool normalize = false);
	status_t InitCheck() const { return fStatus; }

	const char* Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }
	const char* Leaf() const;
	status_t GetParent(BPath* parent) const;
	bool operator==(const BPath& other) const { return fPath == other.fPath; }
	bool operator!=(const BPath& other) const { return fPath != other.fPath; }

	static std::string Normalize(const std::string& path);

private:
	std::string fPath;
	status_t fStatus = B_NO_INIT;
};

#endif
