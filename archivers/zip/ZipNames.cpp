/*
 * Turns names into arguments that zip and unzip take literally, and turns names they print back
 * into stored ones. For extraction output, ReadExtract first splits joined lines with
 * NextExtractionLine, then each piece loses its column padding in StripExtractionPadding.
 */
#include "ZipNames.h"

#include <Archiver.h>

#include <string.h>

namespace {

// unzip's "%-22s" column for the name in its extraction lines, after the 12-character verb
// and one blank.
const size_t kVerbWidth = 13;
const size_t kNameColumn = 22;

BString guard_leading_dash(BString pattern)
{
	if (pattern.ByteAt(0) == '-')
		pattern.Prepend("\\");
	return pattern;
}

size_t trim_trailing_blanks(char* line, size_t length, size_t keep)
{
	while (length > keep && line[length - 1] == ' ')
		line[--length] = '\0';
	return length;
}

}	// namespace

BString UnzipMemberPattern(const char* name)
{
	return guard_leading_dash(SupressWildcards(name));
}

BString ZipMemberPattern(const char* name)
{
	BString doubled(name);
	// Doubled before the other escapes go in, so that the backslash put before a leading dash
	// stays single.
	doubled.ReplaceAll("\\", "\\\\");
	return guard_leading_dash(SupressWildcardSet(doubled.String()));
}

// Only the leaf is escaped, and only if it holds a wildcard: "/a/b[1].zip" becomes
// "/a/b[[]1].zip". Without a slash, FindLast gives -1, so the whole path is the leaf.
BString UnzipArchiveOperand(const char* path)
{
	BString operand(path);
	int32 slash = operand.FindLast('/');
	BString leaf(operand.String() + slash + 1);
	if (leaf.FindFirst('*') < 0 && leaf.FindFirst('?') < 0 && leaf.FindFirst('[') < 0)
		return operand;
	BString escaped;
	for (const char* c = leaf.String(); *c != '\0'; c++) {
		if (*c == '*' || *c == '?' || *c == '[')
			escaped << '[' << *c << ']';
		else if (*c == '\\')
			escaped << "\\\\";
		else
			escaped << *c;
	}
	operand.Truncate(slash + 1);
	return operand << escaped;
}

BString NameFromCaretForm(const char* shown)
{
	BString name;
	for (const char* c = shown; *c != '\0'; c++) {
		// '@' would stand for a NUL, which no stored name holds; "^?" is DEL.
		if (c[0] == '^' && c[1] > '@' && c[1] <= '_') {
			// "^J" gives 'J' - '@' = 10, a newline; a caret before anything else stays as it is.
			name << (char)(c[1] - '@');
			c++;
		} else if (c[0] == '^' && c[1] == '?') {
			name << '\x7f';
			c++;
		} else
			name << *c;
	}
	return name;
}

// ListingLine::Parse shows this for an empty name; StoredNameOf maps it back to empty.
const char* const kNamelessMember = "(no name)";

BString StoredNameOf(const char* shown)
{
	if (strcmp(shown, kNamelessMember) == 0)
		return BString();
	return NameFromCaretForm(shown);
}

BString ZipFileArgument(const char* path)
{
	BString argument(path);
	if (argument.ByteAt(0) == '-')
		argument.Prepend("./");
	return argument;
}

// The search starts past the line's own verb, so 0 can mean that no further line follows;
// otherwise the nearest verb wins.
size_t NextExtractionLine(const char* line)
{
	// The verbs with the blanks that right-align them in 12 columns.
	static const char* const kVerbs[] = {"  inflating: ", " extracting: ", "    linking: "};
	size_t next = 0;
	if (strlen(line) <= kVerbWidth)
		return 0;
	for (const char* verb : kVerbs) {
		const char* found = strstr(line + kVerbWidth, verb);
		if (found != nullptr && (next == 0 || (size_t)(found - line) < next))
			next = found - line;
	}
	return next;
}

size_t StripExtractionPadding(char* line, size_t length, bool isLink)
{
	if (length <= kVerbWidth)
		return length;
	if (isLink) {
		// "    linking: name-padded-to-22 -> target": the name ends before the first arrow.
		char* arrow = strstr(line + kVerbWidth, " -> ");
		if (arrow == nullptr)
			return length;
		*arrow = '\0';
		return trim_trailing_blanks(line, arrow - line, kVerbWidth);
	}
	// Exactly 13 + 22 = 35 characters may include padding; a longer name was never padded, so its
	// trailing blanks are its own.
	if (length - kVerbWidth == kNameColumn)
		return trim_trailing_blanks(line, length, kVerbWidth);
	return length;
}
