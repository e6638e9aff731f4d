// The command's JSON writer: whatever bytes a name holds, the text is valid JSON (RFC 8259, in
// well-formed UTF-8) and reads back as the name, each byte that is not part of a UTF-8 character
// as U+FFFD. The input: a byte for the indent, then texts, each up to a NUL.
#include "FuzzSupport.h"
#include "Json.h"

#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char* const kReplacement = "\xef\xbf\xbd";

// What a name reads back as.
std::string Expected(const std::string& text)
{
	std::string out;
	for (size_t i = 0; i < text.size();) {
		size_t length = Utf8CharLength(text, i);
		out += length > 0 ? text.substr(i, length) : kReplacement;
		i += length > 0 ? length : 1;
	}
	return out;
}

void AppendUtf8(std::string& out, unsigned code)
{
	if (code < 0x80)
		out += (char)code;
	else if (code < 0x800) {
		out += (char)(0xc0 | code >> 6);
		out += (char)(0x80 | (code & 0x3f));
	} else {
		out += (char)(0xe0 | code >> 12);
		out += (char)(0x80 | ((code >> 6) & 0x3f));
		out += (char)(0x80 | (code & 0x3f));
	}
}

// A strict reader of JSON text; each string read is kept in Strings().
class JsonReader {
public:
	explicit JsonReader(const std::string& text) : fText(text) {}

	bool Document()
	{
		return Value() && (Space(), fAt == fText.size());
	}

	const std::vector<std::string>& Strings() const { return fStrings; }

private:
	void Space()
	{
		while (fAt < fText.size() && (fText[fAt] == ' ' || fText[fAt] == '\n'
				|| fText[fAt] == '\t' || fText[fAt] == '\r'))
			fAt++;
	}

	bool Take(char c)
	{
		Space();
		if (fAt >= fText.size() || fText[fAt] != c)
			return false;
		fAt++;
		return true;
	}

	bool Word(const char* word)
	{
		size_t length = strlen(word);
		if (fText.compare(fAt, length, word) != 0)
			return false;
		fAt += length;
		return true;
	}

	bool Value()
	{
		Space();
		if (fAt >= fText.size())
			return false;
		char c = fText[fAt];
		if (c == '{')
			return Members('}', true);
		if (c == '[')
			return Members(']', false);
		if (c == '"')
			return String();
		if (c == '-' || (c >= '0' && c <= '9'))
			return Number();
		return Word("true") || Word("false") || Word("null");
	}

	bool Members(char close, bool named)
	{
		fAt++;
		if (Take(close))
			return true;
		do {
			if (named && !(Space(), String() && Take(':')))
				return false;
			if (!Value())
				return false;
		} while (Take(','));
		return Take(close);
	}

	bool Number()
	{
		size_t start = fAt;
		if (fText[fAt] == '-')
			fAt++;
		size_t digits = fAt;
		while (fAt < fText.size() && fText[fAt] >= '0' && fText[fAt] <= '9')
			fAt++;
		// Only whole numbers are written; a leading zero only alone.
		return fAt > digits && (fText[digits] != '0' || fAt == digits + 1) && fAt > start;
	}

	bool Hex(unsigned& code)
	{
		code = 0;
		for (int k = 0; k < 4; k++, fAt++) {
			if (fAt >= fText.size() || !isxdigit((unsigned char)fText[fAt]))
				return false;
			char c = fText[fAt];
			code = code * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
		}
		return true;
	}

	bool String()
	{
		if (fAt >= fText.size() || fText[fAt] != '"')
			return false;
		fAt++;
		std::string read;
		while (fAt < fText.size()) {
			unsigned char c = fText[fAt];
			if (c == '"') {
				fAt++;
				fStrings.push_back(read);
				return true;
			}
			if (c < 0x20)
				return false;
			if (c == '\\') {
				if (++fAt >= fText.size())
					return false;
				char escape = fText[fAt++];
				const char* plain = strchr("\"\\/bfnrt", escape);
				unsigned code;
				if (escape != '\0' && plain != nullptr)
					read += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
				else if (escape == 'u' && Hex(code) && (code < 0xd800 || code > 0xdfff))
					AppendUtf8(read, code);
				else
					return false;	// the writer makes no surrogate pair
				continue;
			}
			size_t length = Utf8CharLength(fText, fAt);
			if (length == 0)
				return false;
			read.append(fText, fAt, length);
			fAt += length;
		}
		return false;
	}

	const std::string& fText;
	size_t fAt = 0;
	std::vector<std::string> fStrings;
};

bool IsJsonWholeNumber(const std::string& value)
{
	return IsNumber(value.c_str()) && (value[0] != '0' || value.size() == 1);
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputCursor cursor(data, size);
	int indent = cursor.Byte() % 4;
	std::vector<std::string> texts;
	while (!cursor.AtEnd())
		texts.push_back(cursor.Field());

	// Each text as a field's name, as its value and as a number, then all of them in an array.
	JsonObject object;
	std::vector<std::string> values;
	for (const std::string& text : texts) {
		std::string number = JsonNumberOrNull(text);
		if (number != "null") {
			size_t significant = text.find_first_not_of('0');
			Require(IsJsonWholeNumber(number), "a number that JSON does not read", number);
			Require(number == (significant == std::string::npos ? "0"
				: text.substr(significant)), "a number that is not the text's", text);
		}
		object.AddString(text, text).Add("number", number);
		values.push_back(JsonString(text));
	}
	object.Add("all", JsonArray(values, indent + 1)).Add("none", JsonArray({}, indent))
		.Add("flag", JsonBool(indent & 1));
	std::string document = object.Text(indent);

	JsonReader reader(document);
	Require(reader.Document(), "the writer made text that is not JSON", document);
	// The strings in the order written: name, value and "number" for each text, then "all"
	// and the array's values, then "none" and "flag".
	const std::vector<std::string>& read = reader.Strings();
	size_t count = texts.size();
	Require(read.size() == 3 * count + 3 + count, "strings were lost or made", document);
	for (size_t i = 0; i < count; i++) {
		std::string expected = Expected(texts[i]);
		Require(read[3 * i] == expected && read[3 * i + 1] == expected
			&& read[3 * count + 1 + i] == expected, "a text does not read back", texts[i]);
	}
	return 0;
}
