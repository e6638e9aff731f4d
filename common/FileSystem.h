// File-system helpers of the add-ons' private folders, work copies, scratch and list files.
#ifndef _FILE_SYSTEM_H
#define _FILE_SYSTEM_H

#include <stddef.h>

#include <string>
#include <vector>

// The folder a path lies in ("." for a bare name, "/" for one in the root) and its leaf.
std::string FolderOf(const std::string& path);
std::string LeafOf(const std::string& path);

// The path with every link resolved; as given when it cannot be resolved (missing, dangling).
std::string ResolvedPath(const char* path);

// Whether an errno says a folder takes no new entry from us (permissions, a read-only file
// system), as opposed to a fault of the file system.
bool IsRefusal(int error);

// Removes path and everything below it, never following a link.
void RemoveTree(const std::string& path);

// A private folder (mode 0700) in parent, named prefix and six random characters; empty on
// failure, with errno saying why.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

// Whether a link on a path to make counts as the folder it leads to (a destination the user
// named) or is in the way (a path taken from an archive).
enum LinksOnTheWay { FOLLOW_LINKS, REFUSE_LINKS };

// Makes the folder and every folder above it that is missing, with the given mode; true when
// path is a folder in the end, false when one cannot be made or something else is in the way.
bool MakeFolders(const std::string& path, unsigned mode = 0777,
	LinksOnTheWay links = FOLLOW_LINKS);

// Makes every folder above path that is missing, links refused.
bool MakeParents(const std::string& path, unsigned mode);

// The names in a folder but "." and "..", sorted so that no order depends on the disk; none
// when it cannot be read, and then read (may be null) is false.
std::vector<std::string> FolderEntries(const std::string& folder, bool* read = nullptr);

// Writes all of data to fd; false on a write error.
bool WriteAll(int fd, const char* data, size_t size);

// Copies a file's data into to, opened with the given flags besides O_WRONLY (O_CREAT | O_EXCL
// for a new private file, mode 0600; O_TRUNC to rewrite a file in place, keeping its identity).
bool CopyFileData(const std::string& from, const std::string& to, int flags);

// Whether a path holds a ".." component, which climbs out of the folder it is taken in.
bool HoldsParentStep(const std::string& path);

// A relative name that stays inside the folder it is taken in: not empty, not absolute, no "..".
bool StaysInside(const std::string& name);

#endif
