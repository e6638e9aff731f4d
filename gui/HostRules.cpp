/*
 * Host-side decisions about columns, paths and requests, made without keeping any state between
 * calls. Member paths and archive names are handled as byte strings, and the file system is
 * consulted through lstat, so a symbolic link counts as itself and not as its target. An
 * extraction can pick its folder with ExtractionFolder and look for collisions there with
 * InTheWay. Nothing here creates, renames or removes a file: the names returned as free are free
 * at the moment of the check.
 */
#include "HostRules.h"

#include <Archiver.h>
#include <List.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace HostRules {

std::vector<bool> HiddenColumns(Archiver* archiver)
{
	// The host's list of listing columns, in the order the add-ons count them.
	static const char* const kListing[] = {"Name", "Size", "Packed", "Ratio", "Path", "Date",
		"Method", "CRC"};
	// Runs parallel to kListing, index for index. Path has no column in the window, hence -1; the
	// test against kNameColumn below skips both it and Name, so the name column stays visible
	// whatever the add-on asks.
	static const int kWindowColumn[] = {kNameColumn, kSizeColumn, kPackedColumn, kRatioColumn,
		-1, kDateColumn, kMethodColumn, kCRCColumn};
	std::vector<bool> hidden(kEntryColumnCount, false);
	if (archiver == nullptr)
		return hidden;
	BList columns;
	for (const char* column : kListing)
		columns.AddItem(const_cast<char*>(column));
	// BList finds items by pointer, so the lookup must use the very kListing pointers that were
	// added above, not equal strings from elsewhere.
	BList hiddenList = archiver->HiddenColumns(&columns);
	for (size_t i = 0; i < sizeof(kListing) / sizeof(kListing[0]); i++)
		if (kWindowColumn[i] > kNameColumn && hiddenList.HasItem(const_cast<char*>(kListing[i])))
			hidden[kWindowColumn[i]] = true;
	return hidden;
}

std::string AddonFolder()
{
	QString bin = QCoreApplication::applicationDirPath();
#ifdef ARCHIVE_MANAGER_INSTALLED_ADDONS
	QFileInfo installed(bin + "/" + ARCHIVE_MANAGER_INSTALLED_ADDONS);
	if (installed.isDir())
		return installed.canonicalFilePath().toStdString();
#endif
	return QDir(bin + "/../addons").absolutePath().toStdString();
}

namespace {

// The place of a member below the destination as the tools make it, byte for byte: no leading
// "/", no "." or ".." components.
std::string PlaceOf(const std::string& member)
{
	// Dots are dropped, not resolved: "/a/../b//c" becomes "a/b/c". A path of nothing but such
	// parts gives an empty place.
	std::istringstream parts(member);
	std::string place, part;
	while (std::getline(parts, part, '/'))
		if (!part.empty() && part != "." && part != "..")
			place += (place.empty() ? "" : "/") + part;
	return place;
}

}	// namespace

std::vector<std::string> InTheWay(const std::string& destination,
	const std::vector<std::pair<std::string, bool>>& members)
{
	std::vector<std::string> taken;
	for (const auto& [path, folder] : members) {
		std::string place = PlaceOf(path);
		if (place.empty())
			continue;
		struct stat info;
		std::string full = destination + "/" + place;
		if (lstat(full.c_str(), &info) == 0 && (!folder || !S_ISDIR(info.st_mode)))
			taken.push_back(path);
	}
	return taken;
}

std::string ExtractionFolder(const std::string& destination, const std::string& archivePath,
	const char* extension, size_t topCount)
{
	// One thing at the top, a folder or a single file, spills nothing.
	if (topCount <= 1)
		return destination;
	std::string leaf = archivePath.substr(archivePath.find_last_of('/') + 1);
	std::string stem = leaf;
	std::string ext = extension != nullptr ? extension : "";
	// Accepts "zip" and ".zip" alike. With ".tar.gz" the leaf "x.tar.gz" gives "x"; without a
	// matching extension the last dot decides and gives "x.tar". A leading dot alone does not
	// count, so ".hidden" stays whole.
	if (!ext.empty() && ext[0] != '.')
		ext = "." + ext;
	QString lowerLeaf = QString::fromStdString(leaf).toLower();
	if (!ext.empty() && lowerLeaf.endsWith(QString::fromStdString(ext).toLower())
		&& leaf.size() > ext.size())
		stem = leaf.substr(0, leaf.size() - ext.size());
	else if (size_t dot = leaf.find_last_of('.'); dot != std::string::npos && dot > 0)
		stem = leaf.substr(0, dot);
	for (int attempt = 1;; attempt++) {
		std::string name = destination + "/" + stem
			+ (attempt == 1 ? "" : " (" + std::to_string(attempt) + ")");
		struct stat info;
		if (lstat(name.c_str(), &info) != 0)
			return name;
	}
}

std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& members)
{
	// A quarter of the limit for the names, each counted four times over (escapes, a second
	// form): the rest is the environment's and the tool's own arguments'.
	long limit = sysconf(_SC_ARG_MAX);
	const size_t budget = (size_t)(limit > 0 ? limit : 131072) / 4;
	std::vector<std::vector<std::string>> batches(members.empty() ? 0 : 1);
	size_t room = budget;
	for (const std::string& member : members) {
		// "a.txt" costs 4 * 6 + 16 = 40, so the fallback budget of 32768 holds 819 such names.
		size_t cost = 4 * (member.size() + 1) + 16;
		if (cost > room && !batches.back().empty()) {
			batches.push_back({});
			room = budget;
		}
		batches.back().push_back(member);
		// A member dearer than the whole budget still gets a batch, by itself. Capping the
		// subtraction keeps the unsigned room from wrapping; at 0 it sends the next member to a
		// new batch.
		room -= std::min(cost, room);
	}
	return batches;
}

std::string ScratchNameFor(const std::string& archivePath)
{
	QFileInfo archive(QFile::decodeName(archivePath.c_str()));
	QByteArray folder = QFile::encodeName(archive.absolutePath());
	QByteArray leaf = QFile::encodeName(archive.fileName());
	struct stat info;
	std::string name;
	int attempt = 0;
	do
		name = (folder + "/.archive-manager-" + QByteArray::number(getpid()) + "-"
			+ QByteArray::number(attempt++) + "-" + leaf).toStdString();
	while (lstat(name.c_str(), &info) == 0);
	return name;
}

std::string StatusInWords(status_t result)
{
	std::string code;
	uint32 value = (uint32)result;
	for (int shift = 24; shift >= 0 && result != -1; shift -= 8) {
		char c = (char)((value >> shift) & 0xff);
		code += c >= 0x20 && c < 0x7f ? c : '?';
	}
	// A result of -1 has no four characters to show, so the loop above skips it.
	if (result == -1)
		return "the tool could not be started";
	return std::string(ResultText(result)) + " (" + code + ")";
}

}	// namespace HostRules
