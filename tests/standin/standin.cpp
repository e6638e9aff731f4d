// A stand-in for the archivers' command-line tools in contract tests.
//
// Installed under a tool's name (a link named "tar", "zip", ...) in a folder put first on PATH.
// It records each call in $STANDIN_DIR/calls/N/ (args: the argument list, NUL-separated, the
// program name first; cwd; stdin; lc_all; tool), then runs the script $STANDIN_DIR/NAME.script,
// or $STANDIN_DIR/script, one command a line:
//   out TEXT / err TEXT          TEXT and a line end on standard output / error
//   outraw TEXT / errraw TEXT    TEXT alone
//   outfile PATH                 a file's content on standard output
//   outbulk BYTES / errbulk BYTES  that many bytes of 64-character lines
//   sleep MS                     pause
//   ignoreterm                   ignore SIGTERM from here on
//   spawn                        start a child that ignores SIGTERM and sleeps; its pid goes to
//                                the call's "child" file
//   write PATH TEXT              create a file (relative to the working directory)
//   writeto SUFFIX TEXT          create the file named by the first argument that ends in
//                                SUFFIX (a tool writing the archive it was given)
//   copystdin PATH               write what standard input held to a file
//   tty                          try to open the controlling terminal; prints "tty: open" or
//                                "tty: none" on standard output
//   raise SIGNAL                 end by that signal, with its default action
//   exit CODE                    end with this status (default 0)
//   ifarg ARG COMMAND            COMMAND only in a call one of whose arguments is ARG
// The call's "pid" file holds the stand-in's process id.
// TEXT takes the escapes \n \t \\ and \xHH.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string unescape(const std::string& text)
{
	std::string plain;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] != '\\' || i + 1 >= text.size()) {
			plain += text[i];
			continue;
		}
		char next = text[++i];
		if (next == 'n')
			plain += '\n';
		else if (next == 't')
			plain += '\t';
		else if (next == 'x' && i + 2 < text.size() + 1) {
			plain += (char)strtol(text.substr(i + 1, 2).c_str(), nullptr, 16);
			i += 2;
		} else
			plain += next;
	}
	return plain;
}

bool read_all(int fd, std::string* into)
{
	char buffer[65536];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got > 0)
			into->append(buffer, got);
		else if (got < 0 && errno == EINTR)
			continue;
		else
			return got == 0;
	}
}

void write_all(int fd, const std::string& data)
{
	size_t done = 0;
	while (done < data.size()) {
		ssize_t put = write(fd, data.data() + done, data.size() - done);
		if (put < 0) {
			if (errno == EINTR)
				continue;
			_exit(141);	// the reader went away
		}
		done += put;
	}
}

void write_file(const std::string& path, const std::string& data)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd >= 0) {
		write_all(fd, data);
		close(fd);
	}
}

std::string read_file(const std::string& path)
{
	std::string data;
	int fd = open(path.c_str(), O_RDONLY);
	if (fd >= 0) {
		read_all(fd, &data);
		close(fd);
	}
	return data;
}

void bulk(int fd, long bytes)
{
	std::string line(63, 'x');
	line += '\n';
	std::string block;
	while (block.size() < 65536)
		block += line;
	while (bytes > 0) {
		size_t now = bytes < (long)block.size() ? bytes : block.size();
		write_all(fd, block.substr(0, now));
		bytes -= now;
	}
}

}	// namespace

int main(int argc, char** argv)
{
	const char* base = getenv("STANDIN_DIR");
	if (base == nullptr) {
		fprintf(stderr, "standin: STANDIN_DIR is not set\n");
		return 2;
	}
	std::string tool = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];

	std::string calls = std::string(base) + "/calls";
	mkdir(calls.c_str(), 0755);
	std::string call;
	for (int n = 1;; n++) {
		call = calls + "/" + std::to_string(n);
		if (mkdir(call.c_str(), 0755) == 0)
			break;
		if (errno != EEXIST)
			return 2;
	}

	std::string args;
	for (int i = 0; i < argc; i++) {
		args += argv[i];
		args += '\0';
	}
	char cwd[PATH_MAX];
	std::string input;
	if (!isatty(0))
		read_all(0, &input);
	const char* lcAll = getenv("LC_ALL");
	write_file(call + "/args", args);
	write_file(call + "/cwd", getcwd(cwd, sizeof(cwd)) ? cwd : "");
	write_file(call + "/stdin", input);
	write_file(call + "/lc_all", lcAll ? lcAll : "");
	write_file(call + "/tool", tool);
	write_file(call + "/pid", std::to_string(getpid()));

	std::string script = read_file(std::string(base) + "/" + tool + ".script");
	if (script.empty())
		script = read_file(std::string(base) + "/script");

	int status = 0;
	size_t start = 0;
	while (start < script.size()) {
		size_t end = script.find('\n', start);
		if (end == std::string::npos)
			end = script.size();
		std::string line = script.substr(start, end - start);
		start = end + 1;
		size_t blank = line.find(' ');
		std::string command = line.substr(0, blank);
		std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
		if (command == "ifarg") {
			size_t end = argument.find(' ');
			std::string wanted = argument.substr(0, end);
			bool given = false;
			for (int i = 1; i < argc; i++)
				given = given || wanted == argv[i];
			if (!given || end == std::string::npos)
				continue;
			line = argument.substr(end + 1);
			blank = line.find(' ');
			command = line.substr(0, blank);
			argument = blank == std::string::npos ? "" : line.substr(blank + 1);
		}

		if (command == "out" || command == "err" || command == "outraw" || command == "errraw") {
			std::string text = unescape(argument);
			if (command.size() == 3)
				text += '\n';
			write_all(command[0] == 'o' ? 1 : 2, text);
		} else if (command == "outfile")
			write_all(1, read_file(argument));
		else if (command == "outbulk")
			bulk(1, atol(argument.c_str()));
		else if (command == "errbulk")
			bulk(2, atol(argument.c_str()));
		else if (command == "sleep")
			usleep((useconds_t)atol(argument.c_str()) * 1000);
		else if (command == "ignoreterm")
			signal(SIGTERM, SIG_IGN);
		else if (command == "spawn") {
			pid_t child = fork();
			if (child == 0) {
				signal(SIGTERM, SIG_IGN);
				for (;;)
					pause();
			}
			write_file(call + "/child", std::to_string(child));
		} else if (command == "write") {
			size_t space = argument.find(' ');
			write_file(argument.substr(0, space),
				space == std::string::npos ? "" : unescape(argument.substr(space + 1)));
		} else if (command == "writeto") {
			size_t space = argument.find(' ');
			std::string suffix = argument.substr(0, space);
			for (int i = 1; i < argc; i++) {
				std::string given = argv[i];
				if (given.size() >= suffix.size()
					&& given.compare(given.size() - suffix.size(), suffix.size(), suffix) == 0) {
					write_file(given,
						space == std::string::npos ? "" : unescape(argument.substr(space + 1)));
					break;
				}
			}
		} else if (command == "copystdin")
			write_file(argument, input);
		else if (command == "tty") {
			int terminal = open("/dev/tty", O_RDWR | O_NOCTTY);
			write_all(1, terminal >= 0 ? "tty: open\n" : "tty: none\n");
			if (terminal >= 0)
				close(terminal);
		} else if (command == "raise") {
			int number = atoi(argument.c_str());
			signal(number, SIG_DFL);
			kill(getpid(), number);
		} else if (command == "exit")
			status = atoi(argument.c_str());
	}
	return status;
}
