/*
 * Runs the built archive command as a child process for the command-line tests and reads its JSON
 * output. One runner feeds the input and collects both outputs until the command ends; a second
 * starts it and leaves it running, so that a test can read stderr line by line, send signals and
 * then collect the exit status; a third runs it on a pseudo-terminal. All three report the status
 * in one form. A small recursive-descent parser turns the JSON text into a tree that tests look up
 * by name or position.
 */
#include "CliRun.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

const char* const kArchiveCommand = BUILD_DIR "/bin/archive";
const char* const kProbeAddons = BUILD_DIR "/cli-test-addons";

namespace {

// The pointers refer to the strings in args, which must stay alive and unchanged until the exec.
// The closing null is what execv needs to find the end.
std::vector<char*> Argv(const std::vector<std::string>& args)
{
	std::vector<char*> argv;
	argv.push_back(const_cast<char*>(kArchiveCommand));
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	return argv;
}

// Follows the shell's convention, so one number tells an exit from a death by signal: a command
// ended by SIGTERM (15) gives 143.
int StatusOf(int raw)
{
	return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}	// namespace

CliResult RunArchive(const std::vector<std::string>& args, const CliOptions& options)
{
	int in[2], out[2], err[2];
	// Close-on-exec keeps the parent's pipe ends out of the command; the dup2 copies on 0, 1 and 2
	// do not carry the flag. If the command held the write end of its own stdin, it would never
	// see the end of its input.
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
		abort();
	std::vector<char*> argv = Argv(args);
	pid_t pid = fork();
	if (pid == 0) {
		dup2(in[0], 0);
		dup2(out[1], 1);
		dup2(err[1], 2);
		// A failed chdir shows as status 126 and a failed exec as 127. _exit leaves without
		// running the exit handlers copied from the test process.
		if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
			_exit(126);
		for (const auto& [name, value] : options.env)
			setenv(name.c_str(), value.c_str(), 1);
		execv(kArchiveCommand, argv.data());
		_exit(127);
	}
	// The parent must drop its copies of the child's ends, or the reads below would never reach
	// end of file.
	close(in[0]);
	close(out[1]);
	close(err[1]);
	// A command may exit without reading all its input; the write then fails with an error instead
	// of killing the test process.
	signal(SIGPIPE, SIG_IGN);
	size_t written = 0;
	// With no input the command sees end of file at once. poll skips a negative descriptor, so -1
	// takes the slot out of the loop.
	if (options.input.empty()) {
		close(in[1]);
		in[1] = -1;
	}
	CliResult result;
	struct pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
	// Counts the output pipes not yet at end of file; stdin is tracked by its descriptor alone.
	int open = 2;
	while (open > 0 || fds[2].fd >= 0) {
		if (poll(fds, 3, -1) < 0 && errno != EINTR)
			break;
		for (int i = 0; i < 2; i++) {
			// Any event counts, not just POLLIN: a closed pipe may report only a hang-up, and the
			// read that returns 0 is what closes the slot.
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			char buffer[4096];
			ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
			if (got > 0)
				(i == 0 ? result.out : result.err).append(buffer, got);
			else if (got == 0 || errno != EINTR) {
				close(fds[i].fd);
				fds[i].fd = -1;
				open--;
			}
		}
		if (fds[2].fd >= 0 && fds[2].revents != 0) {
			ssize_t put = write(fds[2].fd, options.input.data() + written,
				options.input.size() - written);
			if (put > 0)
				written += put;
			if (put < 0 || written == options.input.size()) {
				close(fds[2].fd);
				fds[2].fd = -1;
			}
		}
	}
	int raw = 0;
	waitpid(pid, &raw, 0);
	result.status = StatusOf(raw);
	return result;
}

// The caller owns the process and the descriptor returned; FinishArchive closes the one and reaps
// the other.
RunningArchive StartArchive(const std::vector<std::string>& args, const std::string& cwd)
{
	int err[2];
	if (pipe2(err, O_CLOEXEC) != 0)
		abort();
	// A small pipe, so that a command ahead of its reader soon waits for it.
	fcntl(err[1], F_SETPIPE_SZ, 4096);
	std::vector<char*> argv = Argv(args);
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(err[1], 2);
		if (!cwd.empty() && chdir(cwd.c_str()) != 0)
			_exit(126);
		execv(kArchiveCommand, argv.data());
		_exit(127);
	}
	close(err[1]);
	return RunningArchive{pid, err[0]};
}

// Reads one byte at a time so that nothing after the line end is taken from the pipe; the rest
// stays for FinishArchive. A last line without a line end still counts, while false means the
// stream ended with nothing read.
bool ReadLine(int fd, std::string& line)
{
	line.clear();
	char c;
	ssize_t got;
	while ((got = read(fd, &c, 1)) == 1 || (got < 0 && errno == EINTR)) {
		if (got != 1)
			continue;
		if (c == '\n')
			return true;
		line += c;
	}
	return !line.empty();
}

// Empties stderr before waiting, since a command blocked on the full pipe would not exit. End of
// file comes only once every process holding the write end, inherited copies included, has closed
// it.
int FinishArchive(RunningArchive& running, std::string* rest)
{
	char buffer[4096];
	ssize_t got;
	while ((got = read(running.err, buffer, sizeof(buffer))) != 0) {
		if (got > 0 && rest != nullptr)
			rest->append(buffer, got);
		if (got < 0 && errno != EINTR)
			break;
	}
	close(running.err);
	int raw = 0;
	waitpid(running.pid, &raw, 0);
	return StatusOf(raw);
}

TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& prompt,
	const std::string& typed)
{
	std::vector<char*> argv = Argv(args);
	TerminalRun run;
	int terminal = -1;
	pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
	if (pid < 0)
		return run;
	if (pid == 0) {
		execv(kArchiveCommand, argv.data());
		_exit(127);
	}
	// Everything the terminal shows, until the command closes it.
	for (;;) {
		struct pollfd ready = {terminal, POLLIN, 0};
		// A minute without output ends the loop. Closing the terminal before waitpid then hangs up
		// a command that is still running.
		if (poll(&ready, 1, 60000) <= 0)
			break;
		char buffer[512];
		ssize_t got = read(terminal, buffer, sizeof(buffer));
		if (got <= 0)
			break;
		run.shown.append(buffer, got);
		// Searches all the text so far, because a prompt can arrive split over two reads.
		if (!run.typed && run.shown.find(prompt) != std::string::npos) {
			run.typed = write(terminal, typed.data(), typed.size()) == (ssize_t)typed.size();
		}
	}
	close(terminal);
	int raw = 0;
	waitpid(pid, &raw, 0);
	run.status = StatusOf(raw);
	return run;
}

// Pairs each path with its folder flag. EXPECT does not stop the test, so after a failure the list
// may be empty or partial.
std::vector<std::pair<std::string, bool>> ListedMembers(const std::string& archive)
{
	CliResult listed = RunArchive({"list", archive, "--json"});
	EXPECT_EQ(0, listed.status) << listed.err;
	Json json;
	EXPECT_TRUE(ParseJson(listed.out, json)) << listed.out;
	std::vector<std::pair<std::string, bool>> members;
	for (const Json& entry : json.items)
		members.emplace_back(entry["path"].text, entry["folder"].boolean);
	return members;
}

bool AddonBuilt(const std::string& format)
{
	return Exists(std::string(ADDON_DIR) + "/fmt_" + format + ".so");
}

bool ToolInstalled(const std::string& tool)
{
	return Shell("command -v " + Quote(tool) + " >/dev/null 2>&1") == 0;
}

// Returns the first reason the tests cannot run, ready for use as a skip message; an empty string
// means all is there.
std::string NotReady(const std::string& format, const std::vector<std::string>& tools)
{
	if (!AddonBuilt(format))
		return "fmt_" + format + " is not built";
	for (const std::string& tool : tools)
		if (!ToolInstalled(tool))
			return tool + " is not installed";
	return "";
}

// #pragma mark - JSON

namespace {

// Keeps a reference to the text, which must outlive the reader. fAt is the shared position: each
// method starts there and moves it past what it accepted.
class JsonReader {
public:
	explicit JsonReader(const std::string& text) : fText(text) {}

	bool Document(Json& value)
	{
		if (!Value(value, 0))
			return false;
		Blanks();
		// Anything but blanks after the value makes the document invalid.
		return fAt == fText.size();
	}

private:
	void Blanks()
	{
		while (fAt < fText.size() && strchr(" \t\r\n", fText[fAt]) != nullptr)
			fAt++;
	}

	bool Literal(const char* word)
	{
		size_t length = strlen(word);
		if (fText.compare(fAt, length, word) != 0)
			return false;
		fAt += length;
		return true;
	}

	bool Value(Json& value, int depth)
	{
		// Bounds the recursion, so deeply nested input fails instead of exhausting the stack.
		if (depth > 64)
			return false;
		Blanks();
		if (fAt >= fText.size())
			return false;
		char c = fText[fAt];
		if (c == '{')
			return Object(value, depth);
		if (c == '[')
			return Array(value, depth);
		if (c == '"') {
			value.kind = Json::kString;
			return String(value.text);
		}
		if (Literal("true") || Literal("false")) {
			value.kind = Json::kBool;
			// The position is already past the word, so its last two letters decide: "ue" is true,
			// "se" is false.
			value.boolean = fText[fAt - 1] == 'e' && fText[fAt - 2] == 'u';
			return true;
		}
		if (Literal("null")) {
			value.kind = Json::kNull;
			return true;
		}
		const char* start = fText.c_str() + fAt;
		char* end;
		value.number = strtod(start, &end);
		if (end == start)
			return false;
		value.kind = Json::kNumber;
		fAt += end - start;
		return true;
	}

	bool Object(Json& value, int depth)
	{
		value.kind = Json::kObject;
		fAt++;
		Blanks();
		if (fAt < fText.size() && fText[fAt] == '}') {
			fAt++;
			return true;
		}
		for (;;) {
			Blanks();
			std::string name;
			// A name is required after each comma too, so a trailing comma is refused.
			if (fAt >= fText.size() || fText[fAt] != '"' || !String(name))
				return false;
			Blanks();
			if (fAt >= fText.size() || fText[fAt++] != ':')
				return false;
			Json field;
			if (!Value(field, depth + 1))
				return false;
			value.fields.emplace_back(name, field);
			Blanks();
			if (fAt >= fText.size())
				return false;
			char c = fText[fAt++];
			if (c == '}')
				return true;
			if (c != ',')
				return false;
		}
	}

	bool Array(Json& value, int depth)
	{
		value.kind = Json::kArray;
		fAt++;
		Blanks();
		if (fAt < fText.size() && fText[fAt] == ']') {
			fAt++;
			return true;
		}
		for (;;) {
			Json item;
			if (!Value(item, depth + 1))
				return false;
			value.items.push_back(item);
			Blanks();
			if (fAt >= fText.size())
				return false;
			char c = fText[fAt++];
			if (c == ']')
				return true;
			if (c != ',')
				return false;
		}
	}

	// Writes one, two or three bytes, enough for the four hex digits of an escape: 0xE9 becomes C3
	// A9.
	static void PutUtf8(std::string& out, unsigned code)
	{
		if (code < 0x80)
			out += (char)code;
		else if (code < 0x800) {
			out += (char)(0xC0 | (code >> 6));
			out += (char)(0x80 | (code & 0x3F));
		} else {
			out += (char)(0xE0 | (code >> 12));
			out += (char)(0x80 | ((code >> 6) & 0x3F));
			out += (char)(0x80 | (code & 0x3F));
		}
	}

	bool String(std::string& out)
	{
		fAt++;	// the opening quote
		while (fAt < fText.size()) {
			unsigned char c = fText[fAt++];
			if (c == '"')
				return true;
			if (c < 0x20)
				return false;	// control characters must be escaped
			if (c != '\\') {
				out += (char)c;
				continue;
			}
			if (fAt >= fText.size())
				return false;
			char escape = fText[fAt++];
			switch (escape) {
				case '"': case '\\': case '/': out += escape; break;
				case 'b': out += '\b'; break;
				case 'f': out += '\f'; break;
				case 'n': out += '\n'; break;
				case 'r': out += '\r'; break;
				case 't': out += '\t'; break;
				case 'u': {
					if (fAt + 4 > fText.size())
						return false;
					unsigned code = (unsigned)strtoul(fText.substr(fAt, 4).c_str(), nullptr, 16);
					fAt += 4;
					PutUtf8(out, code);
					break;
				}
				default:
					return false;
			}
		}
		return false;
	}

	const std::string& fText;
	size_t fAt = 0;
};

}	// namespace

// The first field of that name wins. A missing name gives a shared empty value, so chained lookups
// need no check between steps; Has tells a missing field from an empty one.
const Json& Json::operator[](const std::string& name) const
{
	static const Json kNone;
	for (const auto& field : fields)
		if (field.first == name)
			return field.second;
	return kNone;
}

bool Json::Has(const std::string& name) const
{
	for (const auto& field : fields)
		if (field.first == name)
			return true;
	return false;
}

bool ParseJson(const std::string& text, Json& value)
{
	return JsonReader(text).Document(value);
}
