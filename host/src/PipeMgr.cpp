// The argument list of one tool run and what goes with it: standard input, working folder,
// output file and environment. Starting it is ToolStart.cpp's.
#include <PipeMgr.h>

#include "Lifeline.h"

#include <OS.h>

#include <string.h>

PipeMgr::PipeMgr()
{
	// Made with the first argument list rather than the first run, so that a run never
	// adds a descriptor the process did not have before.
	ensure_lifeline();
}

PipeMgr::~PipeMgr()
{
	FlushArgs();
}

void PipeMgr::FlushArgs()
{
	fArgs.clear();
	if (!fInput.empty())
		explicit_bzero(&fInput[0], fInput.size());
	fInput.clear();
	fHasInput = false;
	fWorkingFolder.clear();
	fOutputFile = -1;
	fEnvironment.clear();
}

PipeMgr& PipeMgr::operator<<(const char* argument)
{
	fArgs.push_back(argument ? argument : "");
	return *this;
}

PipeMgr& PipeMgr::operator<<(BString argument)
{
	fArgs.push_back(argument.String());
	return *this;
}

void PipeMgr::SetStandardInput(const char* text)
{
	if (!fInput.empty())
		explicit_bzero(&fInput[0], fInput.size());
	fInput = text ? text : "";
	fHasInput = text != nullptr;
}

void PipeMgr::SetWorkingDirectory(const char* folder)
{
	fWorkingFolder = folder ? folder : "";
}

void PipeMgr::SetStandardOutput(int fd)
{
	fOutputFile = fd;
}

void PipeMgr::SetEnvironment(const char* name, const char* value)
{
	if (name == nullptr || *name == '\0' || strchr(name, '=') != nullptr)
		return;
	std::string prefix = std::string(name) + "=";
	for (auto it = fEnvironment.begin(); it != fEnvironment.end(); ++it) {
		if (it->compare(0, prefix.size(), prefix) == 0) {
			fEnvironment.erase(it);
			break;
		}
	}
	fEnvironment.push_back(prefix + (value != nullptr ? value : ""));
}

const char* PipeMgr::ArgAt(int32 index) const
{
	return index < 0 || index >= CountArgs() ? nullptr : fArgs[index].c_str();
}

thread_id PipeMgr::Pipe(int* out, int* err) const
{
	if (out == nullptr || err == nullptr)
		return -1;
	return Start(out, err);
}

thread_id PipeMgr::Pipe(int* out) const
{
	if (out == nullptr)
		return -1;
	return Start(out, nullptr);
}

status_t PipeMgr::Pipe() const
{
	thread_id thread = Start(nullptr, nullptr);
	if (thread < 0)
		return thread;
	status_t exitValue = -1;
	wait_for_thread(thread, &exitValue);
	return exitValue == 0 ? B_OK : B_ERROR;
}

