#include <Archiver.h>

#include <ArchiverAddon.h>
#include "TempFolder.h"
#include "ToolSearch.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>

namespace {

// What an error stream may hold for the host to show; the rest is dropped.
const size_t kMaxErrorText = 64 * 1024;

bool all_digits(const char* text)
{
	if (text == nullptr || *text == '\0')
		return false;
	for (; *text; text++)
		if (*text < '0' || *text > '9')
			return false;
	return true;
}

// A field of more digits than this is no date's (and would not fit an int).
const size_t kMostDigits = 9;

int number_or_zero(const char* text)
{
	return all_digits(text) && strlen(text) <= kMostDigits ? atoi(text) : 0;
}

int month_number(const char* text)
{
	static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul",
		"aug", "sep", "oct", "nov", "dec"};
	if (text == nullptr)
		return 0;
	if (all_digits(text))
		return number_or_zero(text);
	for (int i = 0; i < 12; i++)
		if (strncasecmp(text, kMonths[i], 3) == 0)
			return i + 1;
	return 0;
}

int full_year(const char* text)
{
	int year = number_or_zero(text);
	size_t digits = text ? strlen(text) : 0;
	if (digits >= 4)
		return year;
	if (digits == 3)
		return 1900 + year;	// LHA counts from 1900
	return year < 70 ? 2000 + year : 1900 + year;
}

bool is_four_digit(const char* text)
{
	return all_digits(text) && strlen(text) == 4;
}

std::mutex& sWorkingDirectoryLock = *new std::mutex;

}	// namespace

// #pragma mark - ArchiveEntry

namespace {

// The six texts of an entry, laid end to end in one block so that a listing of a million
// members costs one allocation a member for its strings, not six.
char* pack_texts(const char* const* texts, char** slots[], int count)
{
	size_t lengths[6];
	size_t total = 0;
	for (int i = 0; i < count; i++) {
		lengths[i] = texts[i] ? strlen(texts[i]) : 0;
		total += lengths[i] + 1;
	}
	char* block = static_cast<char*>(malloc(total));
	if (block == nullptr)
		throw std::bad_alloc();
	char* next = block;
	for (int i = 0; i < count; i++) {
		memcpy(next, texts[i] ? texts[i] : "", lengths[i]);
		next[lengths[i]] = '\0';
		*slots[i] = next;
		next += lengths[i] + 1;
	}
	return block;
}

}	// namespace

ArchiveEntry::ArchiveEntry(bool isFolder, const char* path, const char* size,
	const char* packedSize, const char* dateText, time_t modified, const char* method,
	const char* crc)
	: fIsDir(isFolder),
	  fDateTime(modified)
{
	const char* texts[] = {path, size, packedSize, dateText, method, crc};
	char** slots[] = {&fPathStr, &fSizeStr, &fPackedStr, &fDateStr, &fMethodStr, &fCRCStr};
	// fPathStr starts the block, so freeing it frees them all.
	pack_texts(texts, slots, 6);
}

ArchiveEntry::~ArchiveEntry()
{
	free(fPathStr);
}

// #pragma mark - Archiver

Archiver::Archiver()
	: fArchiveType(""),
	  fArchiveExtension(""),
	  fPasswordRequired(false),
	  fError(RESULT_DONE),
	  fSettingsMenu(nullptr)
{
	// A host starting up removes what killed hosts left in the temporary folder.
	sweep_dead_temp_folders();
}

Archiver::~Archiver()
{
	ClearEntries();
	for (int32 i = 0; i < fMimeTypeList.CountItems(); i++)
		free(fMimeTypeList.ItemAt(i));
	delete fSettingsMenu;
	// The password leaves no copy in freed memory.
	if (fPassword.Length() > 0)
		explicit_bzero(const_cast<char*>(fPassword.String()), fPassword.Length());
}

void Archiver::ClearEntries()
{
	for (int32 i = 0; i < fEntriesList.CountItems(); i++)
		delete static_cast<ArchiveEntry*>(fEntriesList.ItemAt(i));
	fEntriesList.MakeEmpty();
}

void Archiver::BuildDefaultMenu()
{
}

BList Archiver::HiddenColumns(BList*) const
{
	return BList();
}

bool Archiver::SupportsComment() const { return false; }
bool Archiver::SupportsFolderEntity() const { return false; }
bool Archiver::CanReplaceFiles() const { return true; }
bool Archiver::CanPartiallyOpen() const { return true; }
bool Archiver::CanDeleteFiles() const { return true; }
bool Archiver::CanAddEmptyFolders() const { return false; }
bool Archiver::CanAddFiles() const { return true; }
bool Archiver::SupportsPassword() const { return false; }
bool Archiver::PasswordRequired() const { return fPasswordRequired; }
bool Archiver::NeedsTempDirectory() const { return false; }

status_t Archiver::GetComment(char*& comment)
{
	comment = nullptr;
	return RESULT_NOT_SUPPORTED;
}

status_t Archiver::SetComment(char*, const char*)
{
	return RESULT_NOT_SUPPORTED;
}

status_t Archiver::ReadErrStream(FILE* stream, const char* tolerated)
{
	if (stream == nullptr)
		return RESULT_DONE;
	status_t result = RESULT_DONE;
	char* line = nullptr;
	size_t capacity = 0;
	ssize_t length;
	while ((length = getline(&line, &capacity, stream)) >= 0) {
		// getline reads a line of any length; a NUL inside it ends what we look at.
		bool blank = true;
		for (ssize_t i = 0; i < length && line[i] != '\0'; i++)
			if (line[i] != ' ' && line[i] != '\t' && line[i] != '\n' && line[i] != '\r')
				blank = false;
		if (blank || (tolerated != nullptr && strstr(line, tolerated) != nullptr))
			continue;
		result = RESULT_ERRORS_FOUND;
		if ((size_t)fErrorText.Length() < kMaxErrorText) {
			fErrorText.Append(line,
				(int32)std::min<size_t>(length, kMaxErrorText - fErrorText.Length()));
			if (!fErrorText.EndsWith("\n"))
				fErrorText << "\n";
		}
	}
	free(line);
	return result;
}

void Archiver::ReadStream(FILE* stream, BString& out) const
{
	if (stream == nullptr)
		return;
	char buffer[8192];
	size_t read;
	while ((read = fread(buffer, 1, sizeof(buffer), stream)) > 0)
		out.Append(buffer, (int32)read);
}

// The operations an add-on does not provide.

status_t Archiver::Open(entry_ref*, BMessage*)
{
	return RESULT_NOT_SUPPORTED;
}

status_t Archiver::Test(char*&, BMessenger*, volatile bool*)
{
	return RESULT_NOT_SUPPORTED;
}

status_t Archiver::Create(BPath*, const char*, BMessage*, BMessage*, BMessenger*, volatile bool*)
{
	return RESULT_NOT_SUPPORTED;
}

status_t Archiver::Add(bool, const char*, BMessage*, BMessage*, BMessenger*, volatile bool*)
{
	return RESULT_NOT_SUPPORTED;
}

status_t Archiver::Delete(char*&, BMessage*, BMessenger*, volatile bool*)
{
	return RESULT_NOT_SUPPORTED;
}

status_t Archiver::Extract(entry_ref*, BMessage*, BMessenger*, volatile bool*)
{
	return RESULT_NOT_SUPPORTED;
}

void Archiver::SetArchiveType(const char* type)
{
	fTypeName.SetTo(type);
	fArchiveType = fTypeName.String();
}

void Archiver::SetArchiveExtension(const char* extension)
{
	fExtension.SetTo(extension);
	fArchiveExtension = fExtension.String();
}

bool Archiver::IsBinaryFound(char* dest, const char* name) const
{
	if (dest == nullptr)
		return false;
	dest[0] = '\0';
	std::string found = FindTool(name);
	if (found.empty() || found.size() >= 1024)
		return false;
	strcpy(dest, found.c_str());
	return true;
}

void Archiver::MakeTime(struct tm* brokenDown, time_t* value, const char* day, const char* month,
	const char* year, const char* hour, const char* minute, const char* second) const
{
	const char* dayField = day;
	const char* monthField = month;
	const char* yearField = year;
	if (is_four_digit(month)) {
		// Printed year first but read as month-day-year.
		yearField = month;
		monthField = day;
		dayField = year;
	} else if (is_four_digit(day) && !is_four_digit(year)) {
		// Printed year first but read as day-month-year.
		yearField = day;
		dayField = year;
	}
	struct tm broken = {};
	broken.tm_mday = number_or_zero(dayField);
	broken.tm_mon = month_number(monthField) - 1;
	broken.tm_year = full_year(yearField) - 1900;
	broken.tm_hour = number_or_zero(hour);
	broken.tm_min = number_or_zero(minute);
	broken.tm_sec = number_or_zero(second);
	broken.tm_isdst = -1;
	time_t made = mktime(&broken);
	if (brokenDown)
		*brokenDown = broken;
	if (value)
		*value = made;
}

void Archiver::FormatDate(char* dest, size_t size, struct tm* brokenDown) const
{
	if (dest == nullptr || size == 0)
		return;
	if (brokenDown == nullptr || strftime(dest, size, "%Y-%m-%d %H:%M", brokenDown) == 0)
		dest[0] = '\0';
}

const char* Archiver::TempDirectoryPath() const
{
	return temp_folder();
}

void Archiver::SetPassword(const char* password)
{
	if (fPassword.Length() > 0)
		explicit_bzero(const_cast<char*>(fPassword.String()), fPassword.Length());
	fPassword.SetTo(password);
}

void Archiver::TerminateThread(thread_id thread) const
{
	kill_thread(thread);
}

void Archiver::ClearErrorText()
{
	fErrorText.SetTo("");
}

void Archiver::ReplaceInErrorText(const char* what, const char* with)
{
	if (what != nullptr && *what != '\0' && with != nullptr)
		fErrorText.ReplaceAll(what, with);
}

// #pragma mark - path functions

const char* LeafFromPath(const char* path)
{
	if (path == nullptr)
		return nullptr;
	size_t length = strlen(path);
	if (length == 0)
		return path;
	// A trailing "/" belongs to the last component.
	size_t end = path[length - 1] == '/' ? length - 1 : length;
	while (end > 0 && path[end - 1] != '/')
		end--;
	return path + end;
}

const char* FinalPathComponent(const char* path)
{
	return LeafFromPath(path);
}

int32 CountCharsInFront(char* text, char c)
{
	int32 count = 0;
	while (text != nullptr && text[count] == c && c != '\0')
		count++;
	return count;
}

BString SupressWildcards(const char* name)
{
	BString escaped(name);
	escaped.CharacterEscape("\\*?[]", '\\');
	return escaped;
}

BString SupressWildcardSet(const char* name)
{
	BString escaped;
	for (const char* c = name; c != nullptr && *c; c++) {
		if (*c == '*' || *c == '?' || *c == '[')
			escaped << '[' << *c << ']';
		else
			escaped << *c;
	}
	return escaped;
}

namespace {

// A copy of the process made by fork while another thread held this lock would find it held
// for ever: it starts it anew. The working directory's holder forks its tool's supervisor with
// it held; the copy needs it no more.
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sWorkingDirectoryLock) std::mutex;
});

}	// namespace

void LockWorkingDirectory()
{
	sWorkingDirectoryLock.lock();
}

void UnlockWorkingDirectory()
{
	sWorkingDirectoryLock.unlock();
}
