/*
 * Turns an archive's plain list of entries into a tree of numbered nodes and serves it to Qt
 * views, as a tree or as a flat list of files. EntryIndex builds the nodes once, with node 0 as
 * the unseen top. A new index, filter, view mode or sort order goes through Arrange, which picks
 * and sorts the visible rows with Matches and Less and notes row numbers in the nodes. A
 * QModelIndex carries its node's number, from which the model's lookups start. Node names point
 * into the entries' path texts, so the entries must outlive any use of the index.
 */
#include "EntryModel.h"

#include "Batches.h"

#include <Archiver.h>

#include <QApplication>
#include <QLocale>
#include <QStringDecoder>
#include <QStyle>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

namespace {

// Indexed by column number in headerData, so the order must follow the column constants.
const char* const kColumnTitles[kEntryColumnCount] = {"Name", "Size", "Packed", "Ratio", "Date",
	"Method", "CRC"};

// Touches ASCII only: bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
inline char Lower(char c)
{
	return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Byte order with ASCII letters compared without case.
int CompareNames(const char* a, size_t aLength, const char* b, size_t bLength)
{
	size_t common = std::min(aLength, bLength);
	for (size_t i = 0; i < common; i++) {
		char x = Lower(a[i]), y = Lower(b[i]);
		if (x != y)
			return (unsigned char)x < (unsigned char)y ? -1 : 1;
	}
	// With equal beginnings the shorter name comes first: "ab" before "abc".
	return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

// Only text is lowered here; the caller must pass the wanted bytes already lowered, as SetFilter
// does.
bool Holds(const char* text, size_t length, const QByteArray& lowered)
{
	if (lowered.isEmpty())
		return true;
	size_t wanted = lowered.size();
	for (size_t start = 0; start + wanted <= length; start++) {
		size_t i = 0;
		while (i < wanted && Lower(text[start + i]) == lowered[i])
			i++;
		if (i == wanted)
			return true;
	}
	return false;
}

// A size text as a number; false for "-", "" and other words.
bool NumberOf(const char* text, double& value)
{
	// The digit test keeps out what strtod would take by itself, such as leading blanks, signs,
	// "inf" and "nan". The end test below then refuses "12K".
	if (text == nullptr || *text < '0' || *text > '9')
		return false;
	char* end = nullptr;
	value = strtod(text, &end);
	return end != nullptr && *end == '\0';
}

// A path's folder part (without the "/" that ends it) and its last component.
void SplitPath(std::string_view path, std::string_view& above, std::string_view& leaf)
{
	// Both results are views into path, not copies. "a/b/c" gives "a/b" and "c"; "a//b" gives "a"
	// and "b".
	size_t slash = path.find_last_of('/');
	if (slash == std::string_view::npos) {
		above = std::string_view();
		leaf = path;
		return;
	}
	above = path.substr(0, slash);
	leaf = path.substr(slash + 1);
	while (!above.empty() && above.back() == '/')
		above.remove_suffix(1);
}

double SortNumber(const char* text)
{
	// The -1 sorts entries without a number below those of size 0.
	double value = 0;
	return NumberOf(text, value) ? value : -1;
}

double Ratio(const ArchiveEntry* entry)
{
	double size = 0, packed = 0;
	// An empty or unknown size gives -1, which also avoids a division by zero; 50 packed from 200
	// gives 0.25.
	if (!NumberOf(entry->fSizeStr, size) || !NumberOf(entry->fPackedStr, packed) || size <= 0)
		return -1;
	return packed / size;
}

const char* TextOr(const char* text)
{
	return text != nullptr ? text : "";
}

}	// namespace

QString EscapedName(const char* bytes, size_t length)
{
	QByteArray raw = QByteArray::fromRawData(bytes, (qsizetype)length);
	bool plain = true;
	for (size_t i = 0; i < length && plain; i++)
		plain = (unsigned char)bytes[i] >= 0x20 && (unsigned char)bytes[i] < 0x7f;
	if (plain)
		return QString::fromLatin1(raw);
	QString decoded = QString::fromUtf8(raw);
	// Malformed bytes decode to U+FFFD, which encodes to other bytes than the original, so the
	// round trip exposes them.
	bool wellFormed = decoded.toUtf8() == raw;
	QString shown;
	auto escape = [&](unsigned char byte) {
		shown += QString::asprintf("\\x%02X", byte);
	};
	if (wellFormed) {
		// Only the control characters need escaping.
		for (QChar c : decoded) {
			ushort code = c.unicode();
			if (code < 0x20 || code == 0x7f)
				escape((unsigned char)code);
			else if (code >= 0x80 && code <= 0x9f) {
				// These control characters take two bytes in UTF-8, and both are shown: U+0085
				// becomes \xC2\x85.
				escape((unsigned char)(0xc0 | (code >> 6)));
				escape((unsigned char)(0x80 | (code & 0x3f)));
			} else
				shown += c;
		}
		return shown;
	}
	// Each character whose bytes decode and encode back unchanged stays; each other byte is
	// escaped.
	for (size_t i = 0; i < length;) {
		unsigned char lead = (unsigned char)bytes[i];
		// The lead byte tells the sequence's length; 0 marks a continuation byte, which cannot
		// begin a character.
		size_t size = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
		if (lead < 0x80) {
			if (lead < 0x20 || lead == 0x7f)
				escape(lead);
			else
				shown += QLatin1Char((char)lead);
			i++;
			continue;
		}
		if (size > 0 && i + size <= length) {
			QByteArray piece(bytes + i, (qsizetype)size);
			QString character = QString::fromUtf8(piece);
			// The last test leaves two-byte control characters to the escaping below, byte by
			// byte, as in the well-formed case.
			if (character.toUtf8() == piece && !character.contains(QChar(0xfffd))
				&& !(character.size() == 1 && character[0].unicode() <= 0x9f)) {
				shown += character;
				i += size;
				continue;
			}
		}
		// Moves on by one byte only, so a good character right after a bad byte is still found: C3
		// 28 shows as \xC3 followed by "(".
		escape(lead);
		i++;
	}
	return shown;
}

// The index

EntryIndex::EntryIndex(std::vector<ArchiveEntry*> entries)
	: fEntries(std::move(entries))
{
	fNodes.reserve(fEntries.size() + fEntries.size() / 16 + 1);
	// The top is its own parent and must be number 0: walks up the tree stop there, and the loops
	// over children start at 1.
	AddNode(0, -1, "", 0, true);
	// Folders by their path (no "/" at the end), as parts of members' paths.
	std::unordered_map<std::string_view, uint32_t> folders;
	// Remembers the last folder looked up, which spares a hash lookup while successive members
	// share a folder.
	std::string_view lastFolder;
	uint32_t lastFolderNode = 0;

	// The folder node for a path, made with the folders above it where missing.
	auto folderNode = [&](std::string_view path, auto& self) -> uint32_t {
		if (path.empty())
			return 0;
		if (path == lastFolder)
			return lastFolderNode;
		auto found = folders.find(path);
		uint32_t node;
		if (found != folders.end())
			node = found->second;
		else {
			std::string_view above, leaf;
			SplitPath(path, above, leaf);
			// The folders above are made first, so a parent's number is smaller than its
			// children's, which Arrange relies on. For "a/b" the call makes "a", then "b" below
			// it.
			uint32_t parent = self(above, self);
			node = AddNode(parent, -1, leaf.data(), leaf.size(), true);
			folders.emplace(path, node);
		}
		// Set after the recursion, which leaves its own folder in these two variables.
		lastFolder = path;
		lastFolderNode = node;
		return node;
	};

	for (size_t i = 0; i < fEntries.size(); i++) {
		const ArchiveEntry* entry = fEntries[i];
		std::string_view path(TextOr(entry->fPathStr));
		// Must be read before the slashes at the end are cut off below.
		bool folder = entry->fIsDir || (!path.empty() && path.back() == '/');
		// Shown below the top the way the tools extract such names: no leading "/" or "./".
		for (;;) {
			if (!path.empty() && path.front() == '/')
				path.remove_prefix(1);
			else if (path.size() >= 2 && path[0] == '.' && path[1] == '/')
				path.remove_prefix(2);
			else
				break;
		}
		while (!path.empty() && path.back() == '/')
			path.remove_suffix(1);
		if (path.empty()) {
			// "./" or "/" is the top itself, which the tree shows as its rows.
			if (folder)
				continue;
			const char* whole = TextOr(entry->fPathStr);
			AddNode(0, (int32_t)i, whole, strlen(whole), folder);
			continue;
		}
		std::string_view above, leaf;
		SplitPath(path, above, leaf);
		if (folder) {
			// A folder's own entry takes the node its members implied, where they came first.
			auto found = folders.find(path);
			// Only the first entry of a folder takes the implied node. A repeated one finds it
			// occupied and gets a row of its own, while the members stay below the first.
			if (found != folders.end() && fNodes[found->second].entry < 0) {
				fNodes[found->second].entry = (int32_t)i;
				continue;
			}
			uint32_t node = AddNode(folderNode(above, folderNode), (int32_t)i, leaf.data(),
				leaf.size(), true);
			if (found == folders.end())
				folders.emplace(path, node);
			continue;
		}
		// Files are not looked up by path, so two members of the same name keep a row each.
		AddNode(folderNode(above, folderNode), (int32_t)i, leaf.data(), leaf.size(), false);
		fFileCount++;
		double size = 0;
		if (NumberOf(entry->fSizeStr, size))
			fTotalSize += size;
	}

	// Each folder's children, one folder after the other.
	std::vector<uint32_t> counts(fNodes.size(), 0);
	for (size_t n = 1; n < fNodes.size(); n++)
		counts[fNodes[n].parent]++;
	// The counts become start positions: 2, 0 and 1 children give starts 0, 2 and 2. childCount
	// goes back to 0 because the next loop uses it as the fill position and so counts it up again.
	uint32_t begin = 0;
	for (size_t n = 0; n < fNodes.size(); n++) {
		fNodes[n].childBegin = begin;
		fNodes[n].childCount = 0;
		begin += counts[n];
	}
	fChildren.resize(begin);
	for (size_t n = 1; n < fNodes.size(); n++) {
		Node& parent = fNodes[fNodes[n].parent];
		fChildren[parent.childBegin + parent.childCount++] = (uint32_t)n;
	}
}

// Keeps the name pointer without copying the text. The push may move all nodes, so callers hold on
// to numbers, not references.
uint32_t EntryIndex::AddNode(uint32_t parent, int32_t entry, const char* name, size_t length,
	bool folder)
{
	Node node;
	node.parent = parent;
	node.entry = entry;
	node.childBegin = node.childCount = 0;
	node.shownBegin = node.shownCount = 0;
	node.row = 0;
	node.nameLength = (uint32_t)length;
	node.name = name;
	node.folder = folder;
	fNodes.push_back(node);
	return (uint32_t)(fNodes.size() - 1);
}

// The model

EntryModel::EntryModel(QObject* parent)
	: QAbstractItemModel(parent)
{
}

EntryModel::~EntryModel()
{
}

// The previous index is destroyed between the two reset calls, when views no longer rely on their
// old model indexes. A null index leaves an empty model.
void EntryModel::SetIndex(std::unique_ptr<EntryIndex> index)
{
	beginResetModel();
	fIndex = std::move(index);
	Arrange();
	endResetModel();
}

// A reset costs the views their selection and open folders, so an unchanged setting returns early.
void EntryModel::SetFlat(bool flat)
{
	if (flat == fFlat)
		return;
	beginResetModel();
	fFlat = flat;
	Arrange();
	endResetModel();
}

void EntryModel::SetFilter(const QString& text)
{
	QByteArray lowered;
	// Kept as lowered UTF-8 bytes, the form Holds compares with. Going from "Read" to "READ"
	// therefore changes nothing and causes no reset.
	for (char c : text.toUtf8())
		lowered += Lower(c);
	if (lowered == fFilter)
		return;
	beginResetModel();
	fFilter = lowered;
	Arrange();
	endResetModel();
}

// Announces a layout change, not a reset, so views keep their selection and open folders. That
// works because sorting moves rows but leaves node numbers alone: each persistent index is noted
// as its node, then rebuilt with the node's new row.
void EntryModel::sort(int column, Qt::SortOrder order)
{
	if (column < 0 || column >= kEntryColumnCount)
		return;
	emit layoutAboutToBeChanged();
	QModelIndexList before = persistentIndexList();
	std::vector<uint32_t> nodes;
	nodes.reserve(before.size());
	for (const QModelIndex& index : before)
		nodes.push_back(NodeOf(index));
	fSortColumn = column;
	fSortOrder = order;
	Arrange();
	QModelIndexList after;
	after.reserve(before.size());
	for (int i = 0; i < before.size(); i++) {
		const EntryIndex::Node& node = fIndex->fNodes[nodes[i]];
		after.append(nodes[i] == 0 ? QModelIndex()
			: createIndex((int)node.row, before[i].column(), (quintptr)nodes[i]));
	}
	changePersistentIndexList(before, after);
	emit layoutChanged();
}

// The flat list searches the whole path, the tree only the node's own name: "src" finds "src/a.c"
// in the list, but just the folder in the tree. In flat mode the node must have an entry, which
// Arrange checks first.
bool EntryModel::Matches(uint32_t n) const
{
	const EntryIndex::Node& node = fIndex->fNodes[n];
	if (fFlat) {
		const char* path = TextOr(fIndex->fEntries[node.entry]->fPathStr);
		return Holds(path, strlen(path), fFilter);
	}
	return Holds(node.name, node.nameLength, fFilter);
}

bool EntryModel::Less(uint32_t a, uint32_t b) const
{
	const EntryIndex::Node& x = fIndex->fNodes[a];
	const EntryIndex::Node& y = fIndex->fNodes[b];
	// Decided before the swap for descending order, so folders stay on top in both directions.
	if (x.folder != y.folder)
		return x.folder;
	const ArchiveEntry* first = x.entry >= 0 ? fIndex->fEntries[x.entry] : nullptr;
	const ArchiveEntry* second = y.entry >= 0 ? fIndex->fEntries[y.entry] : nullptr;
	if (fSortOrder == Qt::DescendingOrder) {
		// Descending order exchanges the two sides instead of negating the result, which would
		// make equal items each less than the other.
		std::swap(first, second);
		std::swap(a, b);
	}
	const EntryIndex::Node& p = fIndex->fNodes[a];
	const EntryIndex::Node& q = fIndex->fNodes[b];
	int order = 0;
	if (fSortColumn != kNameColumn && first != nullptr && second != nullptr) {
		double u = 0, v = 0;
		switch (fSortColumn) {
			case kSizeColumn:
				u = SortNumber(first->fSizeStr);
				v = SortNumber(second->fSizeStr);
				break;
			case kPackedColumn:
				u = SortNumber(first->fPackedStr);
				v = SortNumber(second->fPackedStr);
				break;
			case kRatioColumn:
				u = Ratio(first);
				v = Ratio(second);
				break;
			case kDateColumn:
				u = (double)first->fDateTime;
				v = (double)second->fDateTime;
				break;
			case kMethodColumn:
				order = strcmp(TextOr(first->fMethodStr), TextOr(second->fMethodStr));
				break;
			default:
				order = strcmp(TextOr(first->fCRCStr), TextOr(second->fCRCStr));
				break;
		}
		// Text columns leave u and v equal, so this acts on the number columns only. Equal values
		// leave order at 0 and fall through to the names.
		if (order == 0 && u != v)
			order = u < v ? -1 : 1;
	}
	if (order == 0) {
		// Without the tree around it, a name alone says little, so the flat list orders by the
		// whole path.
		if (fFlat && first != nullptr && second != nullptr) {
			const char* s = TextOr(first->fPathStr);
			const char* t = TextOr(second->fPathStr);
			order = CompareNames(s, strlen(s), t, strlen(t));
		} else
			order = CompareNames(p.name, p.nameLength, q.name, q.nameLength);
	}
	// Equal names fall back on node numbers, which makes the order repeatable.
	if (order == 0)
		return a < b;
	return order < 0;
}

// Rebuilds the visible rows from scratch. Callers must wrap it in a model reset or layout change,
// since it alters the rows behind existing indexes. In the tree, fShown holds the visible children
// of one folder after another, and each folder node records its slice.
void EntryModel::Arrange()
{
	fShown.clear();
	fFlatRows.clear();
	fShownFiles = 0;
	if (!fIndex)
		return;
	std::vector<EntryIndex::Node>& nodes = fIndex->fNodes;
	auto less = [this](uint32_t a, uint32_t b) { return Less(a, b); };
	if (fFlat) {
		for (uint32_t n = 1; n < nodes.size(); n++)
			if (nodes[n].entry >= 0 && !nodes[n].folder && Matches(n))
				fFlatRows.push_back(n);
		std::sort(fFlatRows.begin(), fFlatRows.end(), less);
		for (uint32_t row = 0; row < fFlatRows.size(); row++)
			nodes[fFlatRows[row]].row = row;
		fShownFiles = fFlatRows.size();
		return;
	}
	// Which nodes stay: every node without a filter; else the matching files and the folders
	// that match or lead to one. A child always comes after its parent.
	std::vector<bool> kept(nodes.size(), fFilter.isEmpty());
	if (!fFilter.isEmpty()) {
		// Going backwards meets children before their parents, so one pass carries a match to the
		// top: a hit on "a/b/readme" keeps "b", then "a". A folder kept for its own name does not
		// bring along children that fail the filter.
		for (size_t n = nodes.size() - 1; n > 0; n--) {
			if (!kept[n] && Matches((uint32_t)n))
				kept[n] = true;
			if (kept[n])
				kept[nodes[n].parent] = true;
		}
		kept[0] = true;
	}
	fShown.reserve(nodes.size());
	for (uint32_t n = 0; n < nodes.size(); n++) {
		EntryIndex::Node& node = nodes[n];
		// Set for files and hidden folders too, so none keeps a slice from an earlier arrangement.
		node.shownBegin = (uint32_t)fShown.size();
		node.shownCount = 0;
		if (!node.folder || !kept[n])
			continue;
		for (uint32_t c = 0; c < node.childCount; c++) {
			uint32_t child = fIndex->fChildren[node.childBegin + c];
			if (kept[child]) {
				fShown.push_back(child);
				if (!nodes[child].folder)
					fShownFiles++;
			}
		}
		node.shownCount = (uint32_t)fShown.size() - node.shownBegin;
		// This folder's children were just appended, so its slice runs to the end of fShown and
		// the sort touches no other folder.
		auto first = fShown.begin() + node.shownBegin;
		std::sort(first, fShown.end(), less);
		for (uint32_t row = 0; row < node.shownCount; row++)
			nodes[first[row]].row = row;
	}
}

// An invalid index, Qt's sign for the root, maps to node 0, so the top needs no special case in
// the tree lookups.
uint32_t EntryModel::NodeOf(const QModelIndex& index) const
{
	return index.isValid() ? (uint32_t)index.internalId() : 0;
}

QModelIndex EntryModel::index(int row, int column, const QModelIndex& parent) const
{
	if (!fIndex || row < 0 || column < 0 || column >= kEntryColumnCount)
		return QModelIndex();
	if (fFlat) {
		if (parent.isValid() || (size_t)row >= fFlatRows.size())
			return QModelIndex();
		return createIndex(row, column, (quintptr)fFlatRows[row]);
	}
	// Checked against shownCount, not childCount, because rows count only what the filter left.
	const EntryIndex::Node& folder = fIndex->fNodes[NodeOf(parent)];
	if ((uint32_t)row >= folder.shownCount)
		return QModelIndex();
	return createIndex(row, column, (quintptr)fShown[folder.shownBegin + row]);
}

QModelIndex EntryModel::parent(const QModelIndex& child) const
{
	if (!fIndex || !child.isValid() || fFlat)
		return QModelIndex();
	// A node directly below the top has no parent index in Qt's terms. Otherwise the parent's
	// stored row saves searching for it among its siblings.
	uint32_t parent = fIndex->fNodes[NodeOf(child)].parent;
	if (parent == 0)
		return QModelIndex();
	return createIndex((int)fIndex->fNodes[parent].row, 0, (quintptr)parent);
}

int EntryModel::rowCount(const QModelIndex& parent) const
{
	// By Qt's convention only the first column has children.
	if (!fIndex || parent.column() > 0)
		return 0;
	if (fFlat)
		return parent.isValid() ? 0 : (int)fFlatRows.size();
	const EntryIndex::Node& node = fIndex->fNodes[NodeOf(parent)];
	return node.folder ? (int)node.shownCount : 0;
}

int EntryModel::columnCount(const QModelIndex&) const
{
	return kEntryColumnCount;
}

// Null for a folder that exists only because members' paths name it.
const ArchiveEntry* EntryModel::EntryAt(const QModelIndex& index) const
{
	if (!fIndex || !index.isValid())
		return nullptr;
	int32_t entry = fIndex->fNodes[NodeOf(index)].entry;
	return entry >= 0 ? fIndex->fEntries[entry] : nullptr;
}

bool EntryModel::IsFolder(const QModelIndex& index) const
{
	return fIndex && index.isValid() && fIndex->fNodes[NodeOf(index)].folder;
}

QVariant EntryModel::data(const QModelIndex& index, int role) const
{
	if (!fIndex || !index.isValid())
		return QVariant();
	const EntryIndex::Node& node = fIndex->fNodes[NodeOf(index)];
	const ArchiveEntry* entry = node.entry >= 0 ? fIndex->fEntries[node.entry] : nullptr;
	int column = index.column();
	if (role == Qt::DecorationRole && column == kNameColumn) {
		QStyle* style = QApplication::style();
		return style->standardIcon(node.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
	}
	if (role == Qt::TextAlignmentRole)
		return column == kSizeColumn || column == kPackedColumn || column == kRatioColumn
			? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
	// The full path, since the tree's cell shows only the last component.
	if (role == Qt::ToolTipRole && column == kNameColumn && entry != nullptr) {
		const char* path = TextOr(entry->fPathStr);
		return EscapedName(path, strlen(path));
	}
	if (role != Qt::DisplayRole)
		return QVariant();
	if (column == kNameColumn) {
		if (fFlat && entry != nullptr) {
			const char* path = TextOr(entry->fPathStr);
			return EscapedName(path, strlen(path));
		}
		return EscapedName(node.name, node.nameLength);
	}
	// childCount is the number of direct children in the archive, so a filter does not change the
	// figure shown.
	if (node.folder) {
		// A folder's size is what it holds; the other cells are its entry's, where they say
		// more than "stored, 0 bytes".
		if (column == kSizeColumn)
			return node.childCount == 1 ? tr("1 item")
				: tr("%1 items").arg(QLocale().toString(node.childCount));
		if (column != kDateColumn || entry == nullptr)
			return QVariant();
	}
	if (entry == nullptr)
		return QVariant();
	double value = 0;
	switch (column) {
		case kSizeColumn:
		case kPackedColumn: {
			const char* text = column == kSizeColumn ? entry->fSizeStr : entry->fPackedStr;
			// One decimal in units of 1024, so 1536 reads as 1.5 of the next unit; a text that is
			// no number, such as "-", is shown as it is.
			if (NumberOf(text, value))
				return QLocale().formattedDataSize((qint64)value, 1, QLocale::DataSizeTraditionalFormat);
			return QString::fromUtf8(TextOr(text));
		}
		case kRatioColumn: {
			double ratio = Ratio(entry);
			// No known ratio leaves the cell empty; 0.333 reads 33%, and a member that grew when
			// packed goes above 100%.
			return ratio < 0 ? QString() : QStringLiteral("%1%").arg(qRound(ratio * 100));
		}
		case kDateColumn:
			return QString::fromUtf8(TextOr(entry->fDateStr));
		case kMethodColumn:
			return QString::fromUtf8(TextOr(entry->fMethodStr));
		default:
			return QString::fromUtf8(TextOr(entry->fCRCStr));
	}
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation != Qt::Horizontal || section < 0 || section >= kEntryColumnCount)
		return QVariant();
	if (role == Qt::DisplayRole)
		return QString::fromLatin1(kColumnTitles[section]);
	// The range test needs the size, packed and ratio columns to stay next to each other.
	if (role == Qt::TextAlignmentRole && section >= kSizeColumn && section <= kRatioColumn)
		return QVariant(Qt::AlignRight | Qt::AlignVCenter);
	return QVariant();
}

Qt::ItemFlags EntryModel::flags(const QModelIndex& index) const
{
	// The invalid index stands for the view's empty area, which takes drops; the rows themselves
	// do not.
	if (!index.isValid())
		return Qt::ItemIsDropEnabled;
	return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// Follows fChildren, not fShown, so a chosen folder brings its members even where the filter hides
// them. The paths are the entries' own, with any leading "./" that the tree leaves out.
void EntryModel::CollectBelow(uint32_t n, std::vector<std::string>& paths) const
{
	const EntryIndex::Node& node = fIndex->fNodes[n];
	if (node.entry >= 0)
		paths.push_back(TextOr(fIndex->fEntries[node.entry]->fPathStr));
	for (uint32_t c = 0; c < node.childCount; c++)
		CollectBelow(fIndex->fChildren[node.childBegin + c], paths);
}

std::vector<std::string> EntryModel::MemberPaths(const QModelIndexList& rows) const
{
	std::vector<std::string> paths;
	if (!fIndex)
		return paths;
	// A selected row arrives as one index per column; the set reduces these to one node.
	std::set<uint32_t> nodes;
	for (const QModelIndex& row : rows)
		if (row.isValid())
			nodes.insert(NodeOf(row));
	for (uint32_t node : nodes)
		CollectBelow(node, paths);
	MembersBeforeFolders(paths);
	return paths;
}

// Builds the path from the cleaned names while walking up: "c", "b/c", "a/b/c". It can differ from
// the entry's own path: "./a/b" gives "a/b". The top gives an empty string.
std::string EntryModel::PlaceOf(const QModelIndex& index) const
{
	std::string place;
	for (uint32_t n = NodeOf(index); fIndex && n != 0; n = fIndex->fNodes[n].parent) {
		const EntryIndex::Node& node = fIndex->fNodes[n];
		std::string name(node.name, node.nameLength);
		place = place.empty() ? name : name + "/" + place;
	}
	return place;
}

// Only copying is offered, so a drop cannot be taken for a move out of the archive.
Qt::DropActions EntryModel::supportedDragActions() const
{
	return Qt::CopyAction;
}
