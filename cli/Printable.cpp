#include "Printable.h"

std::string Printable(const char* text, bool keepLines)
{
	std::string out;
	for (const unsigned char* c = (const unsigned char*)(text ? text : ""); *c; c++) {
		if (keepLines && (*c == '\n' || *c == '\t'))
			out += (char)*c;
		else if (*c < 0x20 || *c == 0x7f)
			out += '?';
		else if (*c == 0xc2 && c[1] >= 0x80 && c[1] <= 0x9f) {
			out += '?';	// U+0080 to U+009F, which some terminals obey as controls
			c++;
		} else
			out += (char)*c;
	}
	return out;
}
