/*
 * Reads a file's extended attributes into memory and sets them on another file.
 * AttributesKeptAcross uses this around a tool's run: its constructor records the old file, and
 * its destructor writes the attributes back if another regular file stands at the path.
 */
#include "KeptAttributes.h"

#include <errno.h>
#include <string.h>
#include <sys/xattr.h>

namespace {

ssize_t list_names(const std::string& path, bool follow, char* names, size_t size)
{
	return follow ? listxattr(path.c_str(), names, size) : llistxattr(path.c_str(), names, size);
}

ssize_t get_value(const std::string& path, bool follow, const char* name, void* value,
	size_t size)
{
	return follow ? getxattr(path.c_str(), name, value, size)
		: lgetxattr(path.c_str(), name, value, size);
}

}	// namespace

KeptAttributes::KeptAttributes(const std::string& path, bool followLink)
	: fFollowLink(followLink)
{
	ssize_t size = list_names(path, followLink, nullptr, 0);
	if (size < 0) {
		// ENOTSUP means there are no attributes to lose, so the empty set is complete.
		fComplete = errno == ENOTSUP;
		return;
	}
	std::vector<char> names(size + 1);
	size = list_names(path, followLink, names.data(), size);
	if (size < 0) {
		fComplete = false;
		return;
	}
	// Each name ends with a zero byte: "user.a" takes seven bytes, so the next name starts at 7.
	for (ssize_t at = 0; at < size; at += strlen(names.data() + at) + 1) {
		const char* name = names.data() + at;
		ssize_t length = get_value(path, followLink, name, nullptr, 0);
		std::vector<char> value(length > 0 ? length : 0);
		// An empty value needs no second call. A failed read marks the set incomplete, but the
		// other attributes are still read.
		if (length < 0 || (length > 0
				&& (length = get_value(path, followLink, name, value.data(), length)) < 0)) {
			fComplete = false;
			continue;
		}
		value.resize(length);
		fAttributes.emplace_back(name, std::move(value));
	}
}

bool KeptAttributes::WriteTo(int file) const
{
	bool all = true;
	// The call stands before "&& all" so that one failure does not keep the remaining attributes
	// from being set.
	for (const auto& [name, value] : fAttributes)
		all = fsetxattr(file, name.c_str(), value.data(), value.size(), 0) == 0 && all;
	return all;
}

bool KeptAttributes::WriteTo(const std::string& path) const
{
	bool all = true;
	for (const auto& [name, value] : fAttributes)
		all = (fFollowLink ? setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0)
			: lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0)) == 0 && all;
	return all;
}

AttributesKeptAcross::AttributesKeptAcross(const std::string& path)
	: fPath(path),
	  fExisted(stat(path.c_str(), &fBefore) == 0),
	  fAttributes(path, true)
{
}

AttributesKeptAcross::~AttributesKeptAcross()
{
	// The same device and inode mean the file was not replaced, so nothing is written.
	struct stat now;
	if (fExisted && stat(fPath.c_str(), &now) == 0 && S_ISREG(now.st_mode)
		&& (now.st_dev != fBefore.st_dev || now.st_ino != fBefore.st_ino))
		fAttributes.WriteTo(fPath);
}
