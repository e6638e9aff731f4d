// Finding a program as a shell would, shared by IsBinaryFound and the launcher.
#ifndef _TOOL_SEARCH_H
#define _TOOL_SEARCH_H

#include <string>

// A name holding a "/" is taken as it is; another is searched for in PATH. The result is the
// path of an executable regular file, or empty.
std::string FindTool(const char* name);

#endif
