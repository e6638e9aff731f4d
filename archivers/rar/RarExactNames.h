// Extracting named members and nothing else. unrar reads "*" and "?" in a member name as
// wildcards, matching in every folder, and has no escape for them; so when a name holds one,
// the members are extracted into a scratch folder inside the destination, and only the named
// ones are moved from there to where they belong, under the overwrite mode asked for.
#ifndef _RAR_EXACT_NAMES_H
#define _RAR_EXACT_NAMES_H

#include <Message.h>
#include <String.h>

#include <string>
#include <unordered_map>
#include <vector>

enum RarOverwrite { RAR_OVERWRITE_ALWAYS, RAR_OVERWRITE_NEVER, RAR_OVERWRITE_UPDATE,
	RAR_OVERWRITE_FRESHEN };

// The overwrite mode of an unrar switch ("-o+", "-o-", "-u", "-f").
RarOverwrite RarOverwriteOf(const char* overwriteSwitch);

// A name unrar would take as a pattern.
bool IsRarPattern(const char* name);

// A name unrar cannot be handed at all: one with a line end (a list file splits it), and one
// that begins with "@" and ends in blanks (on the command line it names a list file, and a list
// file drops its blanks). Such a name is found by extracting everything into the scratch folder.
bool IsUnpassableRarName(const std::string& name);

// A member name as unrar takes it: a folder's trailing "/" goes (with it unrar would take the
// whole archive).
BString RarMemberArgument(const char* name);

// The names with a folder named in place of its members where every member the listing holds
// below it is asked for, and no names at all where that is every member of the archive: unrar
// matches each member against every name it is given, so that thousands of names cost minutes
// where their folder costs a moment. listed: the members' paths as listed, "/" after a folder;
// names as RarMemberArgument gave them. A name the listing does not hold stays as it is.
std::vector<std::string> RarFoldedNames(const std::vector<std::string>& names,
	const std::vector<std::string>& listed);

// Member names handed to unrar in a list file ("@FILE" with "-scfl", UTF-8): on its command
// line unrar takes a name that is also an existing folder where it runs for the destination
// (and then extracts everything), and a name beginning with "@" for a list file, even after
// "--". A list file drops the blanks that end a line, so such names stay on the command line.
// rar takes the files to add in one the same way, where they are too many for its argument
// list.
class RarNameList {
public:
	explicit RarNameList(const char* folder);
	// Removes the list file.
	~RarNameList();

	// Writes the names that go into the list; false when the file cannot be written or a name
	// is unpassable.
	bool Write(const std::vector<std::string>& names);
	// "@FILE" when the list holds names, else empty.
	std::string ListArgument() const;
	// The names that go on the command line.
	const std::vector<std::string>& OnCommandLine() const { return fOnCommandLine; }

private:
	std::string fFolder;
	std::string fPath;
	bool fListed = false;
	std::vector<std::string> fOnCommandLine;
};

// Which of the requested names an extraction answered, from unrar's "Extracting" and
// "Creating" lines: unrar says nothing of a name that matched no member beside one that did.
class RarRequestedNames {
public:
	// folder: where unrar extracts to (empty for member paths as listed); names as
	// RarMemberArgument gave them.
	RarRequestedNames(const std::string& folder, const std::vector<std::string>& names);

	// Whether unrar's path of an extracted member is one of the names or lies in a named
	// folder; that name is then answered.
	bool Take(const char* extractedPath);
	// The names no member answered.
	std::vector<std::string> Missing() const;

private:
	void Answer(const std::unordered_map<std::string, std::vector<size_t>>& index,
		const std::string& name, bool& taken);

	std::string fPrefix;
	std::vector<std::string> fNames;
	std::vector<bool> fAnswered;
	// Each name, and each as unrar shows it (without the blanks that end it), to its places.
	std::unordered_map<std::string, std::vector<size_t>> fByName;
	std::unordered_map<std::string, std::vector<size_t>> fByShown;
};

class RarScratchExtraction {
public:
	// names: the requested member names, as RarMemberArgument gave them.
	RarScratchExtraction(const std::string& destination, const std::vector<std::string>& names);
	// Removes the scratch folder with whatever is left in it.
	~RarScratchExtraction();

	// Makes the scratch folder; false when it cannot be made.
	bool Prepare();
	const std::string& Folder() const { return fFolder; }
	// Moves the named members into the destination; false when one could not be moved.
	bool MoveNamed(RarOverwrite overwrite);
	// Whether the scratch folder holds the named member.
	bool Holds(const std::string& name) const;

private:
	bool Move(const std::string& from, const std::string& to, RarOverwrite overwrite);

	std::string fDestination;
	std::vector<std::string> fNames;
	std::string fFolder;
};

#endif
