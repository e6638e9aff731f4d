// Before an extraction: which of the members to be written would land on something that is
// already in the destination.
#ifndef _IN_THE_WAY_H
#define _IN_THE_WAY_H

#include <string>
#include <vector>

struct MemberToWrite {
	std::string path;	// as the listing names it
	bool folder;
};

// The member's place below the destination as the tools make it: without a leading "/",
// without "." and ".." components.
std::string MemberPlace(const std::string& member);

// The members whose place below destination is taken: by anything for a file, by something
// that is not a folder for a folder. A leading "/" or "./" and "../" parts are read the way the
// tools store such names, below the destination. flat: the tool writes every file by its last
// component and makes no folders. A name in caret form ("new^Jline", as unzip lists a control
// character) is also looked for without its carets, as unzip writes it.
std::vector<std::string> MembersInTheWay(const std::string& destination,
	const std::vector<MemberToWrite>& members, bool flat = false);

#endif
