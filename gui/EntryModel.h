// The members of the open archive as a model for a view: a tree of folders, or one flat list of
// every member, sorted by any column and narrowed by a filter text.
//
// The model holds no copy of the listing: each row is a node that points at an entry of the
// add-on's list, or, for a folder the listing only implies ("a/" of "a/b.txt"), at the part of
// a member's path that names it. A node is a few words, so a million members cost a few tens of
// megabytes beside the listing itself, and the view asks only for the rows it shows.
#ifndef _ENTRY_MODEL_H
#define _ENTRY_MODEL_H

#include <QAbstractItemModel>
#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

class ArchiveEntry;

// The columns the window shows, in this order; the add-on's HiddenColumns names some to hide.
enum EntryColumn { kNameColumn, kSizeColumn, kPackedColumn, kRatioColumn, kDateColumn,
	kMethodColumn, kCRCColumn, kEntryColumnCount };

// A member name as a person can read it: well-formed UTF-8 as it is, every other byte and every
// control character as "\xHH", so that no name is lost or confused with another.
QString EscapedName(const char* bytes, size_t length);

// The tree over one listing, built off the window's thread and then handed to the model.
class EntryIndex {
public:
	// entries: the add-on's list, which must live as long as the index.
	explicit EntryIndex(std::vector<ArchiveEntry*> entries);

	struct Node {
		uint32_t parent;
		int32_t entry;			// index into the entries, -1 for an implied folder
		uint32_t childBegin;	// into fChildren
		uint32_t childCount;
		uint32_t shownBegin;	// into the model's shown rows
		uint32_t shownCount;
		uint32_t row;			// the row among the parent's shown children
		uint32_t nameLength;
		const char* name;		// the last component, in a member's path
		bool folder;
	};

	const std::vector<ArchiveEntry*>& Entries() const { return fEntries; }
	size_t FileCount() const { return fFileCount; }
	// The folders and files at the top of the tree.
	size_t TopCount() const { return fNodes.empty() ? 0 : fNodes[0].childCount; }
	double TotalSize() const { return fTotalSize; }

private:
	friend class EntryModel;
	uint32_t AddNode(uint32_t parent, int32_t entry, const char* name, size_t length,
		bool folder);

	std::vector<ArchiveEntry*> fEntries;
	std::vector<Node> fNodes;		// node 0 is the root
	std::vector<uint32_t> fChildren;
	size_t fFileCount = 0;
	double fTotalSize = 0;
};

class EntryModel : public QAbstractItemModel {
	Q_OBJECT
public:
	explicit EntryModel(QObject* parent = nullptr);
	~EntryModel() override;

	// Shows the listing; null shows nothing.
	void SetIndex(std::unique_ptr<EntryIndex> index);
	const EntryIndex* Index() const { return fIndex.get(); }
	void SetFlat(bool flat);
	bool IsFlat() const { return fFlat; }
	// Members whose name (in the flat list, whose path) holds the text, without regard to the
	// case of ASCII letters; the tree keeps the folders that lead to them.
	void SetFilter(const QString& text);
	// The member the row shows, or null for a folder the listing only implies.
	const ArchiveEntry* EntryAt(const QModelIndex& index) const;
	bool IsFolder(const QModelIndex& index) const;
	// The members' paths as the add-on listed them (their own bytes) for the rows: a folder
	// stands for its own entry, if listed, and every member below it.
	std::vector<std::string> MemberPaths(const QModelIndexList& rows) const;
	// Where the row's member lands below an extraction's destination ("sub/b.txt").
	std::string PlaceOf(const QModelIndex& index) const;
	// The rows shown now, the folders of the tree left out.
	size_t ShownFiles() const { return fShownFiles; }

	QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
	QModelIndex parent(const QModelIndex& child) const override;
	int rowCount(const QModelIndex& parent = QModelIndex()) const override;
	int columnCount(const QModelIndex& parent = QModelIndex()) const override;
	QVariant data(const QModelIndex& index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
	Qt::ItemFlags flags(const QModelIndex& index) const override;
	void sort(int column, Qt::SortOrder order) override;
	Qt::DropActions supportedDragActions() const override;

private:
	// Rebuilds the shown rows: the sorted, filtered children of each folder, or the flat list.
	void Arrange();
	bool Less(uint32_t a, uint32_t b) const;
	bool Matches(uint32_t node) const;
	uint32_t NodeOf(const QModelIndex& index) const;
	void CollectBelow(uint32_t node, std::vector<std::string>& paths) const;

	std::unique_ptr<EntryIndex> fIndex;
	bool fFlat = false;
	QByteArray fFilter;			// lower-case UTF-8
	int fSortColumn = kNameColumn;
	Qt::SortOrder fSortOrder = Qt::AscendingOrder;
	// The shown children of every folder, one after the other (each node's shownBegin and
	// shownCount); in the flat list, the shown members.
	std::vector<uint32_t> fShown;
	std::vector<uint32_t> fFlatRows;
	size_t fShownFiles = 0;
};

#endif
