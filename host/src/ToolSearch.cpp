/*
 * Resolves a program name to an executable file, trying PATH's folders in order and returning the
 * first match.
 */
#include "ToolSearch.h"

#include <Path.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_executable_file(const char* path)
{
	struct stat info;
	// A searchable folder passes X_OK too, hence the regular-file test.
	return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

}	// namespace

std::string FindTool(const char* name)
{
	if (name == nullptr || *name == '\0')
		return "";
	if (strchr(name, '/') != nullptr)
		return is_executable_file(name) ? name : "";
	const char* search = getenv("PATH");
	std::string path = search ? search : "/usr/local/bin:/usr/bin:/bin";
	size_t start = 0;
	// With <=, an empty last folder counts: for "/bin:" start reaches 5, the size, and "." is
	// tried.
	while (start <= path.size()) {
		size_t end = path.find(':', start);
		if (end == std::string::npos)
			end = path.size();
		std::string folder = path.substr(start, end - start);
		std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
		if (is_executable_file(candidate.c_str()))
			return BPath::Normalize(candidate);
		start = end + 1;
	}
	return "";
}
