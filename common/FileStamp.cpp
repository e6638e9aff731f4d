#include "FileStamp.h"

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
	return fDevice == other.fDevice && fNode == other.fNode && fSize == other.fSize
		&& fModified.tv_sec == other.fModified.tv_sec
		&& fModified.tv_nsec == other.fModified.tv_nsec
		&& fChanged.tv_sec == other.fChanged.tv_sec
		&& fChanged.tv_nsec == other.fChanged.tv_nsec;
}

bool IsSameFile(const char* one, const char* other)
{
	struct stat oneInfo, otherInfo;
	return stat(one, &oneInfo) == 0 && stat(other, &otherInfo) == 0
		&& oneInfo.st_dev == otherInfo.st_dev && oneInfo.st_ino == otherInfo.st_ino;
}
