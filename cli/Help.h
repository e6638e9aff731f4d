// The help texts of the command and of each subcommand (cli/USAGE.md holds the same in full).
#ifndef _HELP_H
#define _HELP_H

#include <string>

// The command's help for an empty name, else the subcommand's.
std::string HelpText(const std::string& command);

#endif
