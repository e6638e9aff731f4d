// A byte string with the operations the add-ons and the host use.
#ifndef _B_STRING_H
#define _B_STRING_H

#include <SupportDefs.h>

#include <string>

// Keeps its bytes in a std::string, which knows its length. Methods that take a bare char pointer
// see text only up to the first zero byte, while those given a length or another BString can go
// past it.
class BString {
public:
	BString() {}
	// A null pointer is turned into the empty string, since constructing a std::string from null
	// is undefined.
	BString(const char* text) : fData(text ? text : "") {}
	BString(const char* text, int32 maxLength);
	BString(const std::string& text) : fData(text) {}

	// Never null, but the pointer holds only until the string is next changed or destroyed.
	const char* String() const { return fData.c_str(); }
	// Counts bytes, not characters: "é" in UTF-8 has length 2. Use CountChars() for characters.
	int32 Length() const { return (int32)fData.size(); }
	bool IsEmpty() const { return fData.empty(); }
	int32 CountChars() const;	// UTF-8 characters

	BString& SetTo(const char* text);
	BString& SetTo(const char* text, int32 maxLength);
	BString& operator=(const char* text) { return SetTo(text); }

	BString& Append(const char* text);
	BString& Append(const char* text, int32 length);
	// Passes the length along, so the call does not depend on a terminating zero.
	BString& Append(const BString& text) { return Append(text.String(), text.Length()); }
	BString& Append(char c, int32 count);
	BString& Prepend(const char* text);
	BString& Insert(const char* text, int32 position);
	BString& operator+=(const char* text) { return Append(text); }
	BString& operator+=(const BString& text) { return Append(text); }
	BString& operator+=(char c) { return Append(c, 1); }
	BString& operator<<(const char* text) { return Append(text); }
	BString& operator<<(const BString& text) { return Append(text); }
	// The argument's type picks the overload: 'A' is appended as one character, while 65 goes to
	// the int32 form.
	BString& operator<<(char c) { return Append(c, 1); }
	BString& operator<<(int32 value);
	BString& operator<<(uint32 value);
	BString& operator<<(int64 value);
	BString& operator<<(uint64 value);
	BString& operator<<(float value);

	// Positions are byte offsets; B_ERROR when not found.
	int32 FindFirst(const char* text, int32 fromOffset = 0) const;
	int32 FindFirst(char c, int32 fromOffset = 0) const;
	int32 FindLast(const char* text) const;
	int32 FindLast(char c) const;
	int32 IFindFirst(const char* text, int32 fromOffset = 0) const;
	bool StartsWith(const char* text) const;
	bool EndsWith(const char* text) const;

	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);
	BString& RemoveFirst(const char* text);
	BString& RemoveLast(const char* text);
	BString& RemoveAll(const char* text);
	BString& ReplaceFirst(const char* replaceThis, const char* withThis);
	BString& ReplaceLast(const char* replaceThis, const char* withThis);
	BString& ReplaceAll(const char* replaceThis, const char* withThis);
	BString& ReplaceAll(char replaceThis, char withThis);
	BString& Trim();
	BString& ToLower();
	BString& ToUpper();
	// Puts escapeWith before every character of setOfCharsToEscape.
	BString& CharacterEscape(const char* setOfCharsToEscape, char escapeWith);
	BString& CharacterDeescape(char escapeChar);
	BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;

	char ByteAt(int32 index) const;
	// Has no range check of its own: index must lie between 0 and Length(), where Length() itself
	// gives the terminating zero byte.
	char operator[](int32 index) const { return fData[index]; }

	int Compare(const char* text) const;
	int ICompare(const char* text) const;
	bool operator==(const char* text) const { return Compare(text) == 0; }
	bool operator!=(const char* text) const { return Compare(text) != 0; }
	bool operator==(const BString& text) const { return fData == text.fData; }
	bool operator!=(const BString& text) const { return fData != text.fData; }
	// Orders by unsigned byte value, not by language rules: "Z" (0x5A) comes before "a" (0x61).
	bool operator<(const BString& text) const { return fData < text.fData; }

	// A reference to the string's own data, not a copy, so it must not outlive this object.
	const std::string& Std() const { return fData; }

private:
	std::string fData;
};

#endif
