// The archive command on rar archives with a password typed at a terminal or given on standard
// input: the add-on hands it to unrar and rar on their standard input, never in an argument.
#include "RealToolSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Ran {
	int status = -1;
	std::string output;
};

bool echoing(int terminal)
{
	struct termios modes;
	return tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

// Runs the command on a pseudo-terminal; answers "Password: " with the text once.
Ran OnTerminal(const std::vector<std::string>& args, const std::string& typed)
{
	Ran ran;
	int terminal = -1;
	pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
	if (pid == 0) {
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(SecretCommandTest::kCommand.c_str()));
		for (const std::string& arg : args)
			argv.push_back(const_cast<char*>(arg.c_str()));
		argv.push_back(nullptr);
		execv(SecretCommandTest::kCommand.c_str(), argv.data());
		_exit(127);
	}
	if (pid < 0)
		return ran;
	bool answered = false;
	time_t start = time(nullptr);
	for (;;) {
		struct pollfd wait = {terminal, POLLIN, 0};
		if (poll(&wait, 1, 1000) <= 0) {
			if (time(nullptr) - start > 60)
				break;
			continue;
		}
		char buffer[4096];
		ssize_t got = read(terminal, buffer, sizeof(buffer));
		if (got <= 0)
			break;	// the command has ended and closed its side
		ran.output.append(buffer, got);
		if (!answered && ran.output.find("Password: ") != std::string::npos) {
			// Typed once the command has turned echo off, as a person would; what comes
			// before that is flushed away with the change.
			for (int i = 0; i < 500 && echoing(terminal); i++)
				usleep(10000);
			std::string line = typed + "\n";
			if (write(terminal, line.data(), line.size()) < 0)
				break;
			answered = true;
		}
	}
	kill(pid, SIGKILL);
	int status = 0;
	waitpid(pid, &status, 0);
	close(terminal);
	ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return ran;
}

class RarCommandTest : public SecretCommandTest {
protected:
	std::string Make(const std::string& leaf, const std::string& passwordSwitch)
	{
		std::string archive = fDir / leaf;
		EXPECT_EQ(0, ShellIn(fDir / "src", "rar a -idq " + Quote(passwordSwitch) + " "
			+ Quote(archive) + " secret.txt"));
		return archive;
	}
};

}	// namespace

TEST_F(RarCommandTest, PasswordTypedAtATerminal)
{
	for (const char* passwordSwitch : {"-pOpen $esame", "-hpOpen $esame"}) {
		std::string archive = Make("locked.rar", passwordSwitch);
		Ran wrong = OnTerminal({"extract", archive, "-C", fDir / "wrong", "--password"}, "no");
		EXPECT_NE(std::string::npos, wrong.output.find("Password: ")) << "asked at the terminal";
		EXPECT_EQ(1, wrong.status) << wrong.output;
		EXPECT_NE(std::string::npos, wrong.output.find("pwer")) << wrong.output;
		EXPECT_FALSE(Exists(fDir / "wrong/secret.txt")
			&& ReadFile(fDir / "wrong/secret.txt") == "the secret\n");

		Ran right = OnTerminal({"extract", archive, "-C", fDir / "right", "--password"},
			"Open $esame");
		EXPECT_EQ(0, right.status) << right.output;
		EXPECT_EQ("the secret\n", ReadFile(fDir / "right/secret.txt"));
		EXPECT_EQ(std::string::npos, right.output.find("Open $esame")) << "not echoed";
		unlink(archive.c_str());
		Shell("rm -rf " + Quote(fDir / "wrong") + " " + Quote(fDir / "right"));
	}
}

TEST_F(RarCommandTest, PasswordOnStandardInputCreatesAndOpens)
{
	std::string archive = fDir / "made.rar";
	ASSERT_EQ(0, Shell("printf 'Open $esame\\n' | " + Quote(kCommand) + " create "
		+ Quote(archive) + " -C " + Quote(fDir / "src") + " secret.txt --password --no-progress"
		+ " >/dev/null 2>&1"));
	EXPECT_NE(0, Shell("unrar t -idq -p- " + Quote(archive) + " >/dev/null 2>&1"));
	EXPECT_EQ(0, Shell("printf 'Open $esame\\n' | " + Quote(kCommand) + " test "
		+ Quote(archive) + " --password --no-progress >/dev/null 2>&1"));
	EXPECT_EQ(1, Shell("printf 'not it\\n' | " + Quote(kCommand) + " test "
		+ Quote(archive) + " --password --no-progress >/dev/null 2>&1"));
}
