// MakeTime on the fields a tool printed. The input: day, month, year, hour, minute and second,
// each up to a NUL.
#include "FuzzSupport.h"

#include <string.h>

#include <string>

namespace {

bool IsFourDigit(const std::string& field)
{
	return field.size() == 4 && IsNumber(field.c_str());
}

struct Made {
	struct tm brokenDown;
	time_t value;
};

Made MakeTime(const Archiver& archiver, const std::string& day, const std::string& month,
	const std::string& year, const std::string* clock)
{
	Made made;
	archiver.MakeTime(&made.brokenDown, &made.value, day.c_str(), month.c_str(), year.c_str(),
		clock[0].c_str(), clock[1].c_str(), clock[2].c_str());
	return made;
}

bool Same(const Made& a, const Made& b)
{
	return a.value == b.value && a.brokenDown.tm_year == b.brokenDown.tm_year
		&& a.brokenDown.tm_mon == b.brokenDown.tm_mon
		&& a.brokenDown.tm_mday == b.brokenDown.tm_mday
		&& a.brokenDown.tm_hour == b.brokenDown.tm_hour
		&& a.brokenDown.tm_min == b.brokenDown.tm_min;
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputCursor cursor(data, size);
	std::string day = cursor.Field(), month = cursor.Field(), year = cursor.Field();
	std::string clock[3] = {cursor.Field(), cursor.Field(), cursor.Field()};

	Archiver archiver;
	Made made = MakeTime(archiver, day, month, year, clock);
	char text[64];
	archiver.FormatDate(text, sizeof(text), &made.brokenDown);
	Require(strlen(text) < sizeof(text), "the date text overran");

	// The same date printed year first, in either order of the other two fields, is the same
	// moment.
	if (IsFourDigit(year) && !IsFourDigit(day) && !IsFourDigit(month)) {
		Require(Same(made, MakeTime(archiver, year, month, day, clock)),
			"a date printed year first (day-month order) differs", year + "-" + month + "-" + day);
		Require(Same(made, MakeTime(archiver, month, year, day, clock)),
			"a date printed year first (month-day order) differs", year + "-" + month + "-" + day);
	}
	return 0;
}
