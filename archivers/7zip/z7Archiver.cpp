/*
 * Sets up the 7z add-on and holds the one route by which its operations run 7za. An operation
 * fills fPipeMgr with arguments and calls RunSevenZip, which supplies the password, lets the given
 * parser read the output and merges the parser's result with the judgement of exit status and
 * error text. Create goes through CreateByAdding and stamps the file type only on success.
 */
#include "z7Archiver.h"
#include "z7Outcome.h"

#include "AddonExport.h"
#include "HandedText.h"
#include "ArchiverCodes.h"
#include "MimeStamp.h"
#include "Requests.h"

#include <string.h>

DEFINE_ARCHIVER_FACTORY(z7Archiver)

z7Archiver::z7Archiver()
{
	f7zaPath[0] = '\0';
	for (const char* type : {"application/x-7z-compressed", "application/x-7zip-compressed",
			"application/x-7zip", "application/7zip"})
		fMimeTypeList.AddItem(strdup(type));
	SetArchiveType("7zip");
	SetArchiveExtension(".7z");

	fError = RESULT_DONE;
	if (!IsBinaryFound(f7zaPath, "7za"))
		fError = RESULT_BINARY_MISSING;
}

z7Archiver::~z7Archiver()
{
}

bool z7Archiver::SupportsFolderEntity() const
{
	return true;
}

bool z7Archiver::CanReplaceFiles() const
{
	return true;
}

bool z7Archiver::CanPartiallyOpen() const
{
	return false;
}

bool z7Archiver::SupportsPassword() const
{
	return true;
}

void z7Archiver::SetMimeType()
{
	StampMimeType(*this);
}

status_t z7Archiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	status_t result = CreateByAdding(*this, archive, folder, files, added, progress, cancel);
	if (result == RESULT_DONE)
		SetMimeType();
	return result;
}

status_t z7Archiver::RunSevenZip(const ToolRun::Parser& parser, bool runToEnd, int prompts)
{
	// The password goes to 7za's prompt, never into the argument list, where any local user
	// could read it. Without one, standard input is empty: 7za's prompt then meets the end of
	// its input and gives up at once.
	BString password = Password();
	if (password.Length() > 0) {
		BString answers;
		// One line for each prompt: the password "abc" with two prompts gives "abc\nabc\n".
		for (int i = 0; i < prompts; i++)
			answers << password << "\n";
		fPipeMgr.SetStandardInput(answers.String());
		// A plain memset just before the strings are destroyed could be optimized away;
		// explicit_bzero is not.
		explicit_bzero(const_cast<char*>(answers.String()), answers.Length());
		explicit_bzero(const_cast<char*>(password.String()), password.Length());
	}

	ClearErrorText();
	BString errors;
	int exitStatus = -1;
	bool parsedOutput = false;
	status_t parsed = RESULT_DONE;
	ToolRun run;
	if (parser) {
		run.parser = [&](FILE* output) {
			parsedOutput = true;
			return parsed = parser(output);
		};
	}
	run.runToEnd = runToEnd;
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &errors;
	run.exitStatus = &exitStatus;
	status_t result = RunTool(*this, run);
	// Once the parser has run, -1 may be its own result, as from ReadDelete when no verdict line
	// came, so how 7za ended must still be judged.
	if (result == RESULT_CANCELLED || (result == -1 && (!parser || !parsedOutput)))
		return result;
	return CombineResults(parsed, JudgeOutcome(*this, errors, exitStatus));
}

void z7Archiver::AppendErrorText(char*& report) const
{
	if (report == nullptr || ErrorText()[0] == '\0')
		return;
	BString whole(report);
	whole << ErrorText();
	// The old text is already copied into whole; report must be a new[] array, and the caller's
	// pointer moves to the replacement.
	delete[] report;
	report = NewHandedText(whole);
}
