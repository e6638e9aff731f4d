/*
 * Turns argv into an Invocation, or into one message saying what is wrong with its form. The words
 * are first split into options and operands without regard to the command, so options may stand on
 * either side of it. Once the command is known, each option is checked against what that command
 * takes and its value is stored; last come the checks that need all options together. When parsing
 * fails, the invocation may already be partly filled.
 */
#include "CommandLine.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <map>
#include <set>

namespace {

// The options every command takes, before or after its name, doing nothing where they have
// nothing to do.
bool IsCommonOption(const std::string& name)
{
	return name == "--help" || name == "--addons" || name == "--format" || name == "--set"
		|| name == "--password" || name == "--no-progress" || name == "--quiet"
		|| name == "--version";
}

// Options each command takes besides the common ones.
const std::map<std::string, std::set<std::string>>& CommandOptions()
{
	static const std::map<std::string, std::set<std::string>> options = {
		{"formats", {"--json"}},
		{"list", {"--json", "--names"}},
		{"extract", {"-C", "--overwrite", "--here"}},
		{"test", {}},
		{"create", {"-C", "--force", "--level", "--volume-size"}},
		{"add", {"-C", "--level"}},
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

// The options that switch one thing on.
const std::map<std::string, bool Invocation::*>& Flags()
{
	// A new switch needs an entry here and in IsCommonOption or CommandOptions; with this one
	// alone it is refused as unknown.
	static const std::map<std::string, bool Invocation::*> flags = {
		{"--password", &Invocation::password}, {"--no-progress", &Invocation::noProgress},
		{"--json", &Invocation::json}, {"--force", &Invocation::force},
		{"--overwrite", &Invocation::overwrite}, {"--here", &Invocation::here},
		{"--names", &Invocation::names},
	};
	return flags;
}

// Asked before the command is known, so an option takes a value for all commands or for none.
bool TakesValue(const std::string& option)
{
	return option == "--format" || option == "--addons" || option == "-C" || option == "--set"
		|| option == "--set-file" || option == "--level" || option == "--volume-size";
}

// Separates an option that no command has from one that merely does not fit the command given,
// which gets another message.
bool IsKnownOption(const std::string& option)
{
	if (IsCommonOption(option) || TakesValue(option))
		return true;
	for (const auto& [command, options] : CommandOptions())
		if (options.count(option) != 0)
			return true;
	return false;
}

// The number of single-character edits that turn one word into the other.
size_t EditDistance(const std::string& a, const std::string& b)
{
	// One row of the edit table is enough: row[j] holds the distance from the first i letters of a
	// to the first j of b, and diagonal keeps the value that row[j - 1] had before it was
	// overwritten. "lst" to "list" gives 1.
	std::vector<size_t> row(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		size_t diagonal = row[0];
		row[0] = i;
		for (size_t j = 1; j <= b.size(); j++) {
			size_t above = row[j];
			row[j] = std::min({row[j] + 1, row[j - 1] + 1,
				diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
			diagonal = above;
		}
	}
	return row[b.size()];
}

// The command the word most likely meant: within two edits, or "" for none.
std::string NearestCommand(const std::string& word)
{
	std::string best;
	// Starts one above the limit, so distance 2 still counts and 3 does not; on a tie the
	// alphabetically first command stays.
	size_t bestDistance = 3;
	for (const auto& [command, options] : CommandOptions()) {
		size_t distance = EditDistance(word, command);
		if (distance < bestDistance) {
			best = command;
			bestDistance = distance;
		}
	}
	return best;
}

}	// namespace

bool ParseSize(const std::string& text, long long& bytes)
{
	size_t digits = 0;
	while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
		digits++;
	// At most 15 digits keeps stoll within range, and one character may follow them.
	if (digits == 0 || digits > 15 || text.size() > digits + 1)
		return false;
	long long value = std::stoll(text.substr(0, digits));
	int shift = 0;
	if (text.size() > digits) {
		const char* units = "kmg";
		const char* unit = strchr(units, tolower((unsigned char)text[digits]));
		// strchr also finds the terminating null, so a null character has to be refused here.
		if (unit == nullptr || *unit == '\0')
			return false;
		shift = 10 * (int)(unit - units + 1);
	}
	// The bound keeps the shifted value at or below 2^62: for "64k" the shift is 10, the limit
	// 2^52 and the result 65536. Zero is refused because volumeSize uses it for "not given".
	if (value == 0 || value > (1LL << (62 - shift)))
		return false;
	bytes = value << shift;
	return true;
}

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
		// A lone "-" is an operand, and so is everything after "--", even with a leading dash.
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
		// Only the first "=" splits: "--set=a=b" gives the value "a=b".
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
		else if (name == "-q")
			name = "--quiet";
		if (TakesValue(name)) {
			if (!hasValue) {
				if (i + 1 >= argc) {
					error = "option " + name + " needs a value";
					return false;
				}
				// The next word is taken whatever it looks like, so "--set-file -" works.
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
	// Unknown options are refused before help or version is answered.
	for (const auto& option : options) {
		if (option.first == "--help")
			invocation.help = true;
		else if (option.first == "--version")
			invocation.version = true;
		else if (!IsKnownOption(option.first)) {
			error = "unknown option " + option.first;
			return false;
		}
	}
	if (invocation.version)
		return true;
	if (invocation.command.empty()) {
		if (invocation.help)
			return true;
		error = "no command given";
		return false;
	}
	if (!IsCommand(invocation.command)) {
		error = "unknown command '" + invocation.command + "'";
		std::string nearest = NearestCommand(invocation.command);
		if (!nearest.empty())
			error += "; did you mean '" + nearest + "'?";
		return false;
	}
	// Help returns before operands are counted, so "extract --help" needs no archive.
	if (invocation.help)
		return true;

	const std::set<std::string>& allowed = CommandOptions().at(invocation.command);
	for (const auto& [name, value] : options) {
		// With "list --level 5" the option is known, but list does not have it.
		if (!IsCommonOption(name) && allowed.count(name) == 0) {
			error = "option " + name + " does not apply to '" + invocation.command + "'";
			return false;
		}
		// A repeated option keeps its last value, except --set, which collects them.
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
		} else if (Flags().count(name) != 0)
			invocation.*Flags().at(name) = true;
		else if (name == "--quiet") {
			invocation.quiet = true;
			invocation.noProgress = true;
		} else if (name == "--level") {
			// Exactly one digit, so "10" is refused and subtracting '0' gives 0 to 9.
			if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
				error = "--level takes a number from 0 (no compression) to 9 (best)";
				return false;
			}
			invocation.level = value[0] - '0';
		} else if (name == "--volume-size") {
			if (!ParseSize(value, invocation.volumeSize)) {
				error = "--volume-size takes a size in bytes, or with k, m or g (1024, "
					"1024 k, 1024 m): for instance 100m";
				return false;
			}
		}
	}
	// Checked after the loop, since either may come first.
	if (invocation.json && invocation.names) {
		error = "give --json or --names, not both";
		return false;
	}

	auto [least, most] = OperandRange(invocation.command);
	int count = (int)invocation.operands.size();
	if (count < least || (most >= 0 && count > most)) {
		error = "wrong number of arguments for '" + invocation.command + "'";
		return false;
	}
	if (invocation.command == "comment") {
		// Other commands may take several --set values; a comment is one text.
		if (invocation.settings.size() > 1 || (invocation.settings.size() == 1
				&& invocation.hasCommentFile)) {
			error = "give one comment: --set TEXT or --set-file FILE";
			return false;
		}
	}
	// hasDirectory tells an empty -C value from no -C at all.
	if (invocation.hasDirectory && invocation.directory.empty()) {
		error = "-C needs a folder";
		return false;
	}
	return true;
}
