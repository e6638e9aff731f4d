// Which file stands at a path and whether it was written since: enough to tell that a file is
// no longer the one an add-on read (a temporary tar another object replaced, an archive changed
// since it was listed).
#ifndef _FILE_STAMP_H
#define _FILE_STAMP_H

#include <sys/stat.h>

#include <string>

class FileStamp {
public:
	// The state of the file at path now; with followLink, of the file a link there names.
	static FileStamp Of(const char* path, bool followLink = false);

	bool Exists() const { return fExists; }
	off_t Size() const { return fSize; }
	// As text to keep in a file ("device node size seconds.nanoseconds seconds.nanoseconds"),
	// and back; a text of any other form gives a stamp of no file.
	std::string Text() const;
	static FileStamp FromText(const std::string& text);
	bool operator==(const FileStamp& other) const;
	bool operator!=(const FileStamp& other) const { return !(*this == other); }

private:
	bool fExists = false;
	dev_t fDevice = 0;
	ino_t fNode = 0;
	off_t fSize = 0;
	struct timespec fModified = {0, 0};
	struct timespec fChanged = {0, 0};
};

// Both paths name one file (links followed).
bool IsSameFile(const char* one, const char* other);

#endif
