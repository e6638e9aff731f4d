// The path functions and the two wildcard escapes. The input: a byte for CountCharsInFront,
// then the text up to a NUL.
#include "FuzzSupport.h"

#include <string.h>

#include <string>

namespace {

// Undoes SupressWildcards: a backslash takes the next character literally. False when a
// wildcard character or a lone backslash is left unescaped.
bool UnescapeBackslashes(const std::string& escaped, std::string& plain)
{
	for (size_t i = 0; i < escaped.size(); i++) {
		char c = escaped[i];
		if (c == '\\') {
			if (++i == escaped.size())
				return false;
			c = escaped[i];
		} else if (strchr("*?[]", c) != nullptr)
			return false;
		plain += c;
	}
	return true;
}

// Undoes SupressWildcardSet: each of * ? [ stands alone in a set of its own.
bool UnescapeSets(const std::string& escaped, std::string& plain)
{
	for (size_t i = 0; i < escaped.size(); i++) {
		char c = escaped[i];
		if (c == '*' || c == '?')
			return false;
		if (c == '[') {
			if (i + 2 >= escaped.size() || escaped[i + 2] != ']'
				|| strchr("*?[", escaped[i + 1]) == nullptr)
				return false;
			c = escaped[i + 1];
			i += 2;
		}
		plain += c;
	}
	return true;
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputCursor cursor(data, size);
	char front = (char)cursor.Byte();
	std::string path = cursor.Field();
	const char* text = path.c_str();

	const char* leaf = LeafFromPath(text);
	Require(leaf >= text && leaf <= text + path.size(), "the leaf is outside the path", path);
	Require(leaf == text || leaf[-1] == '/', "the leaf does not start a component", path);
	size_t leafLength = strlen(leaf);
	Require(leafLength == 0 || memchr(leaf, '/', leafLength - 1) == nullptr,
		"the leaf holds a folder", path);
	Require(leafLength > 0 || path.empty(), "a path without a leaf", path);
	Require(FinalPathComponent(text) == leaf, "the final component is not the leaf", path);

	int32 count = CountCharsInFront(&path[0], front);
	size_t inFront = 0;
	while (front != '\0' && inFront < path.size() && path[inFront] == front)
		inFront++;
	Require((size_t)count == inFront, "miscounted the characters in front", path);

	std::string plain;
	Require(UnescapeBackslashes(SupressWildcards(text).String(), plain) && plain == path,
		"a wildcard left, or the name changed", path);
	plain.clear();
	Require(UnescapeSets(SupressWildcardSet(text).String(), plain) && plain == path,
		"a wildcard left outside a set, or the name changed", path);
	return 0;
}
