/*
 * Keeps a byte string in one std::string, fData, and counts offsets and lengths in bytes. The
 * editing methods change fData in place and return *this, so calls can be chained. Setting from
 * null text empties the string, while appending, inserting or replacing with null text leaves it
 * as it is. Searches return a byte offset, B_BAD_VALUE for unusable arguments or B_ERROR for no
 * match. The stream operators format their number and end in Append, and the Remove methods that
 * take text are replacements with an empty string.
 */
#include <String.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

BString::BString(const char* text, int32 maxLength)
{
	SetTo(text, maxLength);
}

int32 BString::CountChars() const
{
	// In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so only other
	// bytes count. "na\xc3\xafve" is 6 bytes and gives 5. Malformed text is counted by the same
	// rule, without an error.
	int32 count = 0;
	for (unsigned char c : fData)
		if ((c & 0xC0) != 0x80)
			count++;
	return count;
}

BString& BString::SetTo(const char* text)
{
	fData.assign(text ? text : "");
	return *this;
}

BString& BString::SetTo(const char* text, int32 maxLength)
{
	if (text == nullptr || maxLength <= 0) {
		fData.clear();
		return *this;
	}
	// strnlen stops at a NUL or at maxLength, so the text needs no terminator when maxLength bytes
	// can be read. The cut may fall inside a multi-byte character.
	fData.assign(text, strnlen(text, maxLength));
	return *this;
}

BString& BString::Append(const char* text)
{
	if (text)
		fData.append(text);
	return *this;
}

BString& BString::Append(const char* text, int32 length)
{
	if (text && length > 0)
		fData.append(text, strnlen(text, length));
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	if (count > 0)
		fData.append(count, c);
	return *this;
}

BString& BString::Prepend(const char* text)
{
	if (text)
		fData.insert(0, text);
	return *this;
}

BString& BString::Insert(const char* text, int32 position)
{
	// A position equal to Length() is accepted and appends; anything beyond would make std::string
	// throw.
	if (text && position >= 0 && position <= Length())
		fData.insert(position, text);
	return *this;
}

BString& BString::operator<<(int32 value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(uint32 value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(int64 value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(uint64 value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(float value)
{
	char text[64];
	// Two decimals are kept, so 3.14159 gives "3.14". The largest float has 39 digits before the
	// point, which fits in the 64 bytes.
	snprintf(text, sizeof(text), "%.2f", value);
	return Append(text);
}

int32 BString::FindFirst(const char* text, int32 fromOffset) const
{
	if (text == nullptr || fromOffset < 0)
		return B_BAD_VALUE;
	// An offset past the end is no bad value: find reports npos and the caller gets B_ERROR.
	size_t found = fData.find(text, fromOffset);
	return found == std::string::npos ? B_ERROR : (int32)found;
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
	if (fromOffset < 0)
		return B_BAD_VALUE;
	size_t found = fData.find(c, fromOffset);
	return found == std::string::npos ? B_ERROR : (int32)found;
}

int32 BString::FindLast(const char* text) const
{
	if (text == nullptr)
		return B_BAD_VALUE;
	size_t found = fData.rfind(text);
	return found == std::string::npos ? B_ERROR : (int32)found;
}

int32 BString::FindLast(char c) const
{
	size_t found = fData.rfind(c);
	return found == std::string::npos ? B_ERROR : (int32)found;
}

int32 BString::IFindFirst(const char* text, int32 fromOffset) const
{
	if (text == nullptr || fromOffset < 0)
		return B_BAD_VALUE;
	size_t length = strlen(text);
	// Adding length to i, rather than subtracting it from the size, avoids unsigned wrap when the
	// text is longer than the string. For "LO" in "Hello" the last start tried is 3, which
	// matches.
	for (size_t i = fromOffset; i + length <= fData.size(); i++)
		if (strncasecmp(fData.c_str() + i, text, length) == 0)
			return (int32)i;
	return B_ERROR;
}

bool BString::StartsWith(const char* text) const
{
	// compare clips its range to the string's size, so "ab" against "abc" is merely unequal.
	return text && fData.compare(0, strlen(text), text) == 0;
}

bool BString::EndsWith(const char* text) const
{
	if (text == nullptr)
		return false;
	size_t length = strlen(text);
	// The length test must come first, since the unsigned subtraction would wrap for a longer
	// text.
	return length <= fData.size() && fData.compare(fData.size() - length, length, text) == 0;
}

BString& BString::Truncate(int32 newLength)
{
	if (newLength < 0)
		newLength = 0;
	if (newLength < Length())
		fData.resize(newLength);
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	// erase clips a length that runs past the end, but throws for a start beyond it.
	if (from >= 0 && length > 0 && from < Length())
		fData.erase(from, length);
	return *this;
}

BString& BString::RemoveFirst(const char* text)
{
	return ReplaceFirst(text, "");
}

BString& BString::RemoveLast(const char* text)
{
	return ReplaceLast(text, "");
}

BString& BString::RemoveAll(const char* text)
{
	return ReplaceAll(text, "");
}

BString& BString::ReplaceFirst(const char* replaceThis, const char* withThis)
{
	if (replaceThis == nullptr || *replaceThis == '\0' || withThis == nullptr)
		return *this;
	size_t found = fData.find(replaceThis);
	if (found != std::string::npos)
		fData.replace(found, strlen(replaceThis), withThis);
	return *this;
}

BString& BString::ReplaceLast(const char* replaceThis, const char* withThis)
{
	if (replaceThis == nullptr || *replaceThis == '\0' || withThis == nullptr)
		return *this;
	size_t found = fData.rfind(replaceThis);
	if (found != std::string::npos)
		fData.replace(found, strlen(replaceThis), withThis);
	return *this;
}

BString& BString::ReplaceAll(const char* replaceThis, const char* withThis)
{
	// An empty search text would be found at each new position and the loop would never end.
	if (replaceThis == nullptr || *replaceThis == '\0' || withThis == nullptr)
		return *this;
	size_t length = strlen(replaceThis);
	size_t withLength = strlen(withThis);
	size_t position = 0;
	while ((position = fData.find(replaceThis, position)) != std::string::npos) {
		fData.replace(position, length, withThis);
		// Stepping over the inserted text keeps it from being searched again: "a" to "aa" turns
		// "aba" into "aabaa" and stops.
		position += withLength;
	}
	return *this;
}

BString& BString::ReplaceAll(char replaceThis, char withThis)
{
	std::replace(fData.begin(), fData.end(), replaceThis, withThis);
	return *this;
}

BString& BString::Trim()
{
	size_t start = 0;
	while (start < fData.size() && isspace((unsigned char)fData[start]))
		start++;
	size_t end = fData.size();
	// The bound at start makes an all-blank string end as an empty range.
	while (end > start && isspace((unsigned char)fData[end - 1]))
		end--;
	fData = fData.substr(start, end - start);
	return *this;
}

BString& BString::ToLower()
{
	for (char& c : fData)
		c = (char)tolower((unsigned char)c);
	return *this;
}

BString& BString::ToUpper()
{
	for (char& c : fData)
		c = (char)toupper((unsigned char)c);
	return *this;
}

BString& BString::CharacterEscape(const char* setOfCharsToEscape, char escapeWith)
{
	if (setOfCharsToEscape == nullptr)
		return *this;
	std::string escaped;
	escaped.reserve(fData.size());
	for (char c : fData) {
		// strchr also finds the terminator of the set, so a NUL byte in the string would be
		// escaped without the first test.
		if (c != '\0' && strchr(setOfCharsToEscape, c) != nullptr)
			escaped += escapeWith;
		escaped += c;
	}
	fData.swap(escaped);
	return *this;
}

BString& BString::CharacterDeescape(char escapeChar)
{
	std::string plain;
	plain.reserve(fData.size());
	for (size_t i = 0; i < fData.size(); i++) {
		// The byte after an escape is copied unexamined, and an escape in last place is kept. With
		// '/' as the escape, "a//b/" becomes "a/b/".
		if (fData[i] == escapeChar && i + 1 < fData.size())
			i++;
		plain += fData[i];
	}
	fData.swap(plain);
	return *this;
}

BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
	// An offset equal to Length() yields an empty result; a larger one would make substr throw.
	if (fromOffset < 0 || fromOffset > Length() || length < 0)
		into.SetTo("");
	else
		into.fData = fData.substr(fromOffset, length);
	return into;
}

char BString::ByteAt(int32 index) const
{
	// Out of range gives '\0', which a caller cannot tell from a NUL stored in the string.
	return index < 0 || index >= Length() ? '\0' : fData[index];
}

int BString::Compare(const char* text) const
{
	return strcmp(fData.c_str(), text ? text : "");
}

int BString::ICompare(const char* text) const
{
	return strcasecmp(fData.c_str(), text ? text : "");
}
