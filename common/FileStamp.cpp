/*
 * Records a file's identity, size and times, compares two such records, and converts one to text
 * and back. A stamp that could not be taken or parsed keeps its defaults with fExists false, and
 * two of those are equal. Text and FromText must agree on the order of the fields.
 */
#include "FileStamp.h"

#include <inttypes.h>
#include <stdio.h>

FileStamp FileStamp::Of(const char* path, bool followLink)
{
	FileStamp stamp;
	struct stat info;
	if (path == nullptr || (followLink ? stat(path, &info) : lstat(path, &info)) != 0)
		return stamp;
	stamp.fExists = true;
	stamp.fDevice = info.st_dev;
	stamp.fNode = info.st_ino;
	stamp.fSize = info.st_size;
	stamp.fModified = info.st_mtim;
	stamp.fChanged = info.st_ctim;
	return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const
{
	if (fExists != other.fExists)
		return false;
	if (!fExists)
		return true;
	// The change time also catches a file rewritten at the same size whose modification time was
	// then set back.
	return fDevice == other.fDevice && fNode == other.fNode && fSize == other.fSize
		&& fModified.tv_sec == other.fModified.tv_sec
		&& fModified.tv_nsec == other.fModified.tv_nsec
		&& fChanged.tv_sec == other.fChanged.tv_sec
		&& fChanged.tv_nsec == other.fChanged.tv_nsec;
}

std::string FileStamp::Text() const
{
	if (!fExists)
		return "-";
	char text[160];
	snprintf(text, sizeof(text), "%ju %ju %jd %jd.%09ld %jd.%09ld", (uintmax_t)fDevice,
		(uintmax_t)fNode, (intmax_t)fSize, (intmax_t)fModified.tv_sec, fModified.tv_nsec,
		(intmax_t)fChanged.tv_sec, fChanged.tv_nsec);
	return text;
}

FileStamp FileStamp::FromText(const std::string& text)
{
	FileStamp stamp;
	uintmax_t device, node;
	intmax_t size, modified, changed;
	long modifiedNs, changedNs;
	int length = 0;
	// %n stores the characters read and does not count among the seven fields; comparing it with
	// the size rejects trailing text. The "-" of a missing file converts nothing.
	if (sscanf(text.c_str(), "%ju %ju %jd %jd.%9ld %jd.%9ld%n", &device, &node, &size,
			&modified, &modifiedNs, &changed, &changedNs, &length) != 7
		|| (size_t)length != text.size())
		return stamp;
	stamp.fExists = true;
	stamp.fDevice = (dev_t)device;
	stamp.fNode = (ino_t)node;
	stamp.fSize = (off_t)size;
	stamp.fModified = {(time_t)modified, modifiedNs};
	stamp.fChanged = {(time_t)changed, changedNs};
	return stamp;
}

bool IsSameFile(const char* one, const char* other)
{
	struct stat oneInfo, otherInfo;
	return stat(one, &oneInfo) == 0 && stat(other, &otherInfo) == 0
		&& oneInfo.st_dev == otherInfo.st_dev && oneInfo.st_ino == otherInfo.st_ino;
}
