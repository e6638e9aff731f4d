/*
 * Finds the members whose place at the destination is already taken, by reducing each member path
 * to the relative path it would be written to and looking there with lstat.
 */
#include "InTheWay.h"

#include <sys/stat.h>

std::string MemberPlace(const std::string& member)
{
	std::string place;
	size_t start = 0;
	while (start <= member.size()) {
		size_t end = member.find('/', start);
		if (end == std::string::npos)
			end = member.size();
		std::string part = member.substr(start, end - start);
		// The path a//./../b/ becomes a/b: empty parts, . and .. are dropped, not resolved.
		if (!part.empty() && part != "." && part != "..")
			place += (place.empty() ? "" : "/") + part;
		start = end + 1;
	}
	return place;
}

namespace {

// The place with every caret pair of a control character ("^J", "^[", "^?") taken out.
std::string WithoutCarets(const std::string& place)
{
	std::string plain;
	for (size_t i = 0; i < place.size(); i++) {
		char next = i + 1 < place.size() ? place[i + 1] : '\0';
		if (place[i] == '^' && ((next >= '@' && next <= '_') || next == '?')) {
			i++;
			continue;
		}
		plain += place[i];
	}
	return plain;
}

bool Taken(const std::string& path, bool folder)
{
	struct stat info;
	// lstat sees a link itself, so a dangling one counts as taken; a folder member is stopped by
	// anything but a real folder.
	return lstat(path.c_str(), &info) == 0 && (!folder || !S_ISDIR(info.st_mode));
}

}	// namespace

std::vector<std::string> MembersInTheWay(const std::string& destination,
	const std::vector<MemberToWrite>& members, bool flat)
{
	std::vector<std::string> inTheWay;
	for (const MemberToWrite& member : members) {
		if (flat && member.folder)
			continue;
		std::string place = MemberPlace(member.path);
		// With no slash in the place, npos + 1 is 0 and the whole of it is kept.
		if (flat)
			place = place.substr(place.find_last_of('/') + 1);
		if (place.empty())
			continue;
		std::string plain = WithoutCarets(place);
		if (Taken(destination + "/" + place, member.folder)
			|| (!plain.empty() && plain != place && Taken(destination + "/" + plain, member.folder)))
			inTheWay.push_back(member.path);
	}
	return inTheWay;
}
