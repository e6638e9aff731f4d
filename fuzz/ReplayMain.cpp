// A fuzz target as a plain program: runs each file named on the command line, and each file in
// each folder named there, through the target once. A folder that does not exist holds nothing.
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool Replay(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		fprintf(stderr, "replay: cannot read %s\n", path.c_str());
		return false;
	}
	std::ostringstream bytes;
	bytes << file.rdbuf();
	std::string input = bytes.str();
	// Its own copy of exactly the input's size, so that a read past the end is one past it.
	std::vector<uint8_t> copy(input.begin(), input.end());
	LLVMFuzzerTestOneInput(copy.data(), copy.size());
	return true;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
	std::vector<std::string> files;
	if (DIR* dir = opendir(folder.c_str())) {
		while (dirent* entry = readdir(dir)) {
			std::string path = folder + "/" + entry->d_name;
			struct stat info;
			if (entry->d_name[0] != '.' && stat(path.c_str(), &info) == 0
				&& S_ISREG(info.st_mode))
				files.push_back(path);
		}
		closedir(dir);
	}
	std::sort(files.begin(), files.end());
	return files;
}

}	// namespace

int main(int argc, char** argv)
{
	int replayed = 0;
	bool readable = true;
	for (int i = 1; i < argc; i++) {
		struct stat info;
		if (stat(argv[i], &info) != 0)
			continue;
		std::vector<std::string> files = S_ISDIR(info.st_mode) ? FilesIn(argv[i])
			: std::vector<std::string>{argv[i]};
		for (const std::string& file : files) {
			readable = Replay(file) && readable;
			replayed++;
		}
	}
	printf("%s: %d inputs replayed\n", argc > 0 ? argv[0] : "replay", replayed);
	return readable ? 0 : 1;
}
