#include "Json.h"

#include "Printable.h"

#include <stdio.h>

namespace {

// Length of the UTF-8 character at text[i], or 0 when the bytes there are not one.
size_t Utf8Length(const std::string& text, size_t i)
{
	if ((unsigned char)text[i] < 0x80)
		return 1;
	unsigned codePoint;
	return Utf8SequenceAt(reinterpret_cast<const unsigned char*>(text.c_str()) + i, codePoint);
}

std::string Pad(int indent)
{
	return std::string(indent * 2, ' ');
}

}	// namespace

std::string JsonString(const std::string& text)
{
	std::string out = "\"";
	for (size_t i = 0; i < text.size();) {
		unsigned char c = (unsigned char)text[i];
		if (c == '"' || c == '\\') {
			out += '\\';
			out += (char)c;
			i++;
		} else if (c < 0x20 || c == 0x7f) {
			char escaped[8];
			snprintf(escaped, sizeof(escaped), "\\u%04x", c);
			out += escaped;
			i++;
		} else if (size_t length = Utf8Length(text, i)) {
			out.append(text, i, length);
			i += length;
		} else {
			out += "\\ufffd";
			i++;
		}
	}
	return out + "\"";
}

bool IsUtf8(const std::string& text)
{
	for (size_t i = 0; i < text.size();) {
		size_t length = Utf8Length(text, i);
		if (length == 0)
			return false;
		i += length;
	}
	return true;
}

std::string Base64(const std::string& bytes)
{
	static const char kDigits[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	for (size_t i = 0; i < bytes.size(); i += 3) {
		unsigned chunk = (unsigned char)bytes[i] << 16;
		if (i + 1 < bytes.size())
			chunk |= (unsigned char)bytes[i + 1] << 8;
		if (i + 2 < bytes.size())
			chunk |= (unsigned char)bytes[i + 2];
		out += kDigits[chunk >> 18 & 63];
		out += kDigits[chunk >> 12 & 63];
		out += i + 1 < bytes.size() ? kDigits[chunk >> 6 & 63] : '=';
		out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
	}
	return out;
}

std::string JsonNumberOrNull(const std::string& text)
{
	if (text.empty() || text.size() > 18)
		return "null";
	for (char c : text)
		if (c < '0' || c > '9')
			return "null";
	size_t start = text.find_first_not_of('0');
	return start == std::string::npos ? "0" : text.substr(start);
}

std::string JsonBool(bool value)
{
	return value ? "true" : "false";
}

JsonObject& JsonObject::Add(const std::string& name, const std::string& jsonValue)
{
	fFields.emplace_back(name, jsonValue);
	return *this;
}

JsonObject& JsonObject::AddString(const std::string& name, const std::string& text)
{
	return Add(name, JsonString(text));
}

std::string JsonObject::Text(int indent) const
{
	if (fFields.empty())
		return "{}";
	std::string out = "{\n";
	for (size_t i = 0; i < fFields.size(); i++) {
		out += Pad(indent + 1) + JsonString(fFields[i].first) + ": " + fFields[i].second;
		out += i + 1 < fFields.size() ? ",\n" : "\n";
	}
	return out + Pad(indent) + "}";
}

std::string JsonArray(const std::vector<std::string>& values, int indent)
{
	if (values.empty())
		return "[]";
	std::string out = "[\n";
	for (size_t i = 0; i < values.size(); i++) {
		out += Pad(indent + 1) + values[i];
		out += i + 1 < values.size() ? ",\n" : "\n";
	}
	return out + Pad(indent) + "]";
}

void JsonArrayWriter::Add(const std::string& value)
{
	fputs(fEmpty ? "[\n" : ",\n", fOut);
	fputs((Pad(fIndent + 1) + value).c_str(), fOut);
	fEmpty = false;
}

void JsonArrayWriter::Finish()
{
	fputs(fEmpty ? "[]" : ("\n" + Pad(fIndent) + "]").c_str(), fOut);
}
