#include "Batches.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace {

// What one name costs on a tool's command line at worst: four times its bytes and end (escapes,
// a second form), and two argument pointers.
size_t Cost(const std::string& member)
{
	return 4 * (member.size() + 1) + 2 * sizeof(char*);
}

// Room for the tool's path, its switches, the archive and the destination, and for an add-on
// that adds variables to the environment.
const size_t kReserve = 128 * 1024;

}	// namespace

void MembersBeforeFolders(std::vector<std::string>& members)
{
	std::sort(members.rbegin(), members.rend());
	members.erase(std::unique(members.begin(), members.end()), members.end());
}

size_t MemberBudget()
{
	long limit = sysconf(_SC_ARG_MAX);
	if (limit <= 0)
		limit = 128 * 1024;	// the oldest limit Linux had
	size_t environment = 0;
	for (char** variable = environ; variable != nullptr && *variable != nullptr; variable++)
		environment += strlen(*variable) + 1 + sizeof(char*);
	size_t used = environment + kReserve;
	// Always room for something: a batch of one member is tried, and the tool says if it fails.
	return (size_t)limit > used + 4096 ? (size_t)limit - used : 4096;
}

std::vector<std::vector<std::string>> SplitIntoBatches(const std::vector<std::string>& members,
	size_t budget)
{
	std::vector<std::vector<std::string>> batches;
	size_t used = 0;
	for (const std::string& member : members) {
		size_t cost = Cost(member);
		if (batches.empty() || used + cost > budget) {
			batches.emplace_back();
			used = 0;
		}
		batches.back().push_back(member);
		used += cost;
	}
	return batches;
}
