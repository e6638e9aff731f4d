#include "CommandLine.h"

#include <string.h>

#include <map>
#include <set>

namespace {

// The options every command takes, before or after its name, doing nothing where they have
// nothing to do.
bool IsCommonOption(const std::string& name)
{
	return name == "--help" || name == "--addons" || name == "--format" || name == "--set"
		|| name == "--password" || name == "--no-progress";
}

// Options each command takes besides the common ones.
const std::map<std::string, std::set<std::string>>& CommandOptions()
{
	static const std::map<std::string, std::set<std::string>> options = {
		{"formats", {"--json"}},
		{"list", {"--json"}},
		{"extract", {"-C", "--overwrite"}},
		{"test", {}},
		{"create", {"-C", "--force"}},
		{"add", {"-C"}},
		{"delete", {}},
		{"comment", {"--set-file"}},
		{"settings", {"--json"}},
	};
	return options;
}

// How many operands each command takes: at least, at most (-1: no limit).
std::pair<int, int> OperandRange(const std::string& command)
{
	if (command == "formats")
		return {0, 0};
	if (command == "list" || command == "test" || command == "comment" || command == "settings")
		return {1, 1};
	if (command == "extract")
		return {1, -1};
	return {2, -1};	// create, add, delete
}

bool TakesValue(const std::string& option)
{
	return option == "--format" || option == "--addons" || option == "-C" || option == "--set"
		|| option == "--set-file";
}

}	// namespace

bool IsCommand(const std::string& name)
{
	return CommandOptions().count(name) != 0;
}

bool ParseCommandLine(int argc, char** argv, Invocation& invocation, std::string& error)
{
	bool optionsEnded = false;
	std::vector<std::pair<std::string, std::string>> options;
	std::vector<std::string> words;
	for (int i = 1; i < argc; i++) {
		std::string word = argv[i];
		if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
			words.push_back(word);
			continue;
		}
		if (word == "--") {
			optionsEnded = true;
			continue;
		}
		std::string name = word;
		std::string value;
		bool hasValue = false;
		size_t equals = word.find('=');
		if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
			name = word.substr(0, equals);
			value = word.substr(equals + 1);
			hasValue = true;
		} else if (word.compare(0, 2, "-C") == 0 && word.size() > 2) {
			name = "-C";
			value = word.substr(2);
			hasValue = true;
		}
		if (name == "-h")
			name = "--help";
		if (TakesValue(name)) {
			if (!hasValue) {
				if (i + 1 >= argc) {
					error = "option " + name + " needs a value";
					return false;
				}
				value = argv[++i];
			}
		} else if (hasValue) {
			if (name == "--password")
				error = "--password takes no value: the password is asked for, or read from "
					"standard input";
			else
				error = "option " + name + " takes no value";
			return false;
		}
		options.emplace_back(name, value);
	}

	if (!words.empty()) {
		invocation.command = words.front();
		invocation.operands.assign(words.begin() + 1, words.end());
	}
	for (const auto& option : options)
		if (option.first == "--help")
			invocation.help = true;
	if (invocation.command.empty()) {
		if (invocation.help)
			return true;
		error = "no command given";
		return false;
	}
	if (!IsCommand(invocation.command)) {
		error = "unknown command '" + invocation.command + "'";
		return false;
	}
	if (invocation.help)
		return true;

	const std::set<std::string>& allowed = CommandOptions().at(invocation.command);
	for (const auto& [name, value] : options) {
		if (!IsCommonOption(name) && allowed.count(name) == 0) {
			bool known = TakesValue(name) || name == "--json" || name == "--force"
				|| name == "--overwrite";
			error = known ? "option " + name + " does not apply to '" + invocation.command + "'"
				: "unknown option " + name;
			return false;
		}
		if (name == "--format")
			invocation.format = value;
		else if (name == "--addons")
			invocation.addonsFolder = value;
		else if (name == "-C") {
			invocation.directory = value;
			invocation.hasDirectory = true;
		} else if (name == "--set")
			invocation.settings.push_back(value);
		else if (name == "--set-file") {
			invocation.commentFile = value;
			invocation.hasCommentFile = true;
		} else if (name == "--password")
			invocation.password = true;
		else if (name == "--no-progress")
			invocation.noProgress = true;
		else if (name == "--json")
			invocation.json = true;
		else if (name == "--force")
			invocation.force = true;
		else if (name == "--overwrite")
			invocation.overwrite = true;
	}

	auto [least, most] = OperandRange(invocation.command);
	int count = (int)invocation.operands.size();
	if (count < least || (most >= 0 && count > most)) {
		error = "wrong number of arguments for '" + invocation.command + "'";
		return false;
	}
	if (invocation.command == "comment") {
		if (invocation.settings.size() > 1 || (invocation.settings.size() == 1
				&& invocation.hasCommentFile)) {
			error = "give one comment: --set TEXT or --set-file FILE";
			return false;
		}
	}
	if (invocation.hasDirectory && invocation.directory.empty()) {
		error = "-C needs a folder";
		return false;
	}
	return true;
}
