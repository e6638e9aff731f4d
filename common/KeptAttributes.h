// The extended attributes of a file (the desktop's file type among them), read before a tool
// writes the file anew, to be given to what the tool put in its place: a tool that renames its
// new archive over the old one leaves them behind.
#ifndef _KEPT_ATTRIBUTES_H
#define _KEPT_ATTRIBUTES_H

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

class KeptAttributes {
public:
	// Reads them from the file at path; without followLink, from a link itself and not from
	// what it names.
	explicit KeptAttributes(const std::string& path, bool followLink = false);

	// Every attribute could be read (a file system without them has none to lose).
	bool Complete() const { return fComplete; }
	// Sets each on the open file, or the file at path; false when one could not be set.
	bool WriteTo(int file) const;
	bool WriteTo(const std::string& path) const;

private:
	std::vector<std::pair<std::string, std::vector<char>>> fAttributes;
	bool fComplete = true;
	bool fFollowLink;
};

// Around a tool's run that may rename a new archive over the old one: when the path (a link
// followed) names another file afterwards, the old file's attributes are given to it.
//
//	AttributesKeptAcross kept(archivePath);
//	... run the tool ...
class AttributesKeptAcross {
public:
	explicit AttributesKeptAcross(const std::string& path);
	~AttributesKeptAcross();

	AttributesKeptAcross(const AttributesKeptAcross&) = delete;
	AttributesKeptAcross& operator=(const AttributesKeptAcross&) = delete;

private:
	std::string fPath;
	struct stat fBefore;
	bool fExisted;
	KeptAttributes fAttributes;
};

#endif
