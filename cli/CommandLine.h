// What the user asked for: the command, its operands and the options, checked for form.
#ifndef _COMMAND_LINE_H
#define _COMMAND_LINE_H

#include <string>
#include <vector>

struct Invocation {
	std::string command;				// empty with --help alone
	std::vector<std::string> operands;	// archive first where the command takes one
	std::string format;					// --format
	std::string addonsFolder;			// --addons
	std::string directory;				// -C
	bool hasDirectory = false;
	std::vector<std::string> settings;	// --set (menu marks; the comment text for "comment")
	std::string commentFile;			// --set-file
	bool hasCommentFile = false;
	bool password = false;
	bool noProgress = false;
	bool json = false;
	bool force = false;
	bool overwrite = false;				// extract over files in the way
	bool here = false;					// extract into the current folder whatever the top
	bool names = false;					// list: the names alone
	bool quiet = false;					// -q: nothing but failures and warnings
	int level = -1;						// --level 0-9, -1 when not given
	long long volumeSize = 0;			// --volume-size in bytes, 0 when not given
	bool help = false;
	bool version = false;
};

// "100", "64k", "10m", "2g" (powers of 1024) in bytes; false for anything else or 0.
bool ParseSize(const std::string& text, long long& bytes);

// Parses argv; false with a message for the user when the form is wrong.
bool ParseCommandLine(int argc, char** argv, Invocation& invocation, std::string& error);

bool IsCommand(const std::string& name);

#endif
