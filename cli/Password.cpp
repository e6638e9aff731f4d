#include "Password.h"

#include "Interrupts.h"

#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One line without its line end; false at the end of input before any character.
bool ReadLine(FILE* input, std::string& line)
{
	line.clear();
	int c;
	bool any = false;
	while ((c = fgetc(input)) != EOF) {
		any = true;
		if (c == '\n')
			break;
		line += (char)c;
	}
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	return any;
}

}	// namespace

void WipePassword(std::string& password)
{
	if (!password.empty())
		explicit_bzero(&password[0], password.size());
	password.clear();
}

bool ReadPassword(std::string& password, std::string& error)
{
	if (!isatty(STDIN_FILENO)) {
		if (!ReadLine(stdin, password)) {
			error = "no password on standard input";
			return false;
		}
		return true;
	}

	struct termios saved;
	if (tcgetattr(STDIN_FILENO, &saved) != 0) {
		error = "cannot read the terminal";
		return false;
	}
	struct termios silent = saved;
	silent.c_lflag &= ~(tcflag_t)ECHO;
	silent.c_lflag |= ECHONL;
	auto restore = [saved] { tcsetattr(STDIN_FILENO, TCSADRAIN, &saved); };
	Interrupts::SetRestore(restore);
	// Echo goes off before the prompt shows, and without flushing: what is typed as soon as
	// the prompt appears is the password, never thrown away.
	tcsetattr(STDIN_FILENO, TCSADRAIN, &silent);
	fputs("Password: ", stderr);
	fflush(stderr);
	bool read = ReadLine(stdin, password);
	restore();
	Interrupts::SetRestore(nullptr);
	if (!read) {
		fputs("\n", stderr);
		error = "no password typed";
		return false;
	}
	return true;
}
