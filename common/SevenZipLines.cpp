/*
 * Tells listed folders by their trailing "/", strips it for member names, and closes argument
 * lists so that names are taken literally.
 */
#include "SevenZipLines.h"

#include "Requests.h"

#include <string.h>

bool IsFolderPath(const char* path)
{
	size_t length = strlen(path);
	return length > 0 && path[length - 1] == '/';
}

BString MemberName(const char* listed)
{
	BString name(listed);
	// A lone "/" stays whole, so the name never becomes empty.
	if (name.Length() > 1 && name.EndsWith("/"))
		name.Truncate(name.Length() - 1);
	return name;
}

void AppendExactNames(PipeMgr& arguments, const char* archive, const BMessage* paths,
	BString (*convert)(const char*))
{
	arguments << "-spd" << "--" << archive;
	AppendPaths(arguments, paths, convert);
}
