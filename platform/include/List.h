// An ordered list of untyped pointers; it never owns what it points at.
#ifndef _B_LIST_H
#define _B_LIST_H

#include <SupportDefs.h>

#include <vector>

class BList {
public:
	BList() {}
	bool AddItem(void* item) { fItems.push_back(item); return true; }
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	void* RemoveItem(int32 index);
	bool RemoveItem(void* item);
	// Removes count items from index on, or as many as there are; false for an index outside
	// the list.
	bool RemoveItems(int32 index, int32 count);
	void MakeEmpty() { fItems.clear(); }
	void* ItemAt(int32 index) const;
	void* FirstItem() const { return ItemAt(0); }
	void* LastItem() const { return ItemAt(CountItems() - 1); }
	int32 IndexOf(const void* item) const;
	bool HasItem(const void* item) const { return IndexOf(item) >= 0; }
	int32 CountItems() const { return (int32)fItems.size(); }
	bool IsEmpty() const { return fItems.empty(); }

private:
	std::vector<void*> fItems;
};

#endif
