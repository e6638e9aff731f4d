// A request of many members: the order its members go in, and its cut into requests whose tool
// command lines fit the system's limit.
#ifndef _BATCHES_H
#define _BATCHES_H

#include <stddef.h>

#include <string>
#include <vector>

// Sorts the members in reverse name order, each once: members before their folders. A tool that
// takes a folder's name for its content (GNU tar) credits each member to the first name that
// matches it, and calls the names after it not found.
void MembersBeforeFolders(std::vector<std::string>& members);

// The bytes of member names one request may carry: the system's limit on a command line less
// the environment the tools inherit and room for the tool's own switches. An add-on may escape
// each character of a name and ask for a name in two forms, so each name is counted four times
// over.
size_t MemberBudget();

// The members in order, in batches of at most budget bytes as MemberBudget counts them; a
// member longer than the budget goes alone. No batch for no members.
std::vector<std::vector<std::string>> SplitIntoBatches(const std::vector<std::string>& members,
	size_t budget);

#endif
