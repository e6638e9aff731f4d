// Which command-line tools each format's add-on drives, and the Debian package of each tool:
// for telling the user what to install. Nothing here changes what an add-on does.
#ifndef _TOOL_TABLE_H
#define _TOOL_TABLE_H

#include <string>
#include <vector>

// The tools an add-on of this type name runs, as far as the command knows; empty otherwise.
std::vector<std::string> ToolsOfFormat(const std::string& typeName);
// The Debian package that provides the tool, or null when the command does not know it.
const char* PackageOfTool(const std::string& tool);
// Whether an add to an archive of this format needs no listing first: its tools are known to
// refuse to change an archive they cannot read whole, leaving it as it was (tar, the
// compressed tars, zip, 7za, arj, and lha, whose add-on checks a cut archive itself; the
// command's tests hold them to it). rar refuses too, but is listed first, so that an archive
// whose names are encrypted asks for its password; so is an archive of a type the command
// does not know.
bool AddNeedsNoListing(const std::string& typeName);

// Whether the format's add-on, given a request at Open, lists the members it names alone,
// though it answers CanPartiallyOpen() false as the host's contract has it (tar and arj; zip
// answers true).
bool ListsNamedMembersAlone(const std::string& typeName);

#endif
