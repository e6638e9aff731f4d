#include "VolumeFiles.h"

#include "FileSystem.h"

#include <Message.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int64 RequestedVolumeSize(const BMessage* files)
{
	type_code type = 0;
	if (files == nullptr || files->GetInfo("volume size", &type) != B_OK)
		return 0;
	int64 size = 0;
	if (type != B_INT64_TYPE || files->FindInt64("volume size", &size) != B_OK || size <= 0)
		return -1;
	return size;
}

bool PlaceNewFiles(const std::vector<std::pair<std::string, std::string>>& moves,
	std::string& problem)
{
	std::vector<std::string> placed;
	for (const auto& move : moves) {
		const std::string& from = move.first;
		const std::string& to = move.second;
		// A link never replaces a file that is there.
		if (link(from.c_str(), to.c_str()) != 0) {
			int error = errno;
			bool taken = error == EEXIST;
			// A file system without hard links: a rename, where nothing is in the way.
			if (!taken && access(to.c_str(), F_OK) != 0 && rename(from.c_str(), to.c_str()) == 0) {
				placed.push_back(to);
				continue;
			}
			problem = LeafOf(to) + (taken ? " is there already" : std::string(": ")
				+ strerror(error));
			for (const std::string& undo : placed)
				unlink(undo.c_str());
			return false;
		}
		placed.push_back(to);
	}
	return true;
}
