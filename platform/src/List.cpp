/*
 * Implements the list on a vector of pointers, checking indexes before touching it; removing an
 * item never deletes what it points at.
 */
#include <List.h>

// An index equal to the count is allowed and appends.
bool BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	return true;
}

bool BList::AddList(const BList* list)
{
	if (list == nullptr)
		return false;
	fItems.insert(fItems.end(), list->fItems.begin(), list->fItems.end());
	return true;
}

void* BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	void* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	return item;
}

// Removes the first match only; further copies of the same pointer stay.
bool BList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}

bool BList::RemoveItems(int32 index, int32 count)
{
	// Comparing count with the items left avoids overflow in index + count. With 5 items, index 3
	// and count 10, end is 5 and two items go.
	if (index < 0 || count < 0 || index > CountItems())
		return false;
	// A range that runs past the end removes what is there.
	int32 end = count > CountItems() - index ? CountItems() : index + count;
	fItems.erase(fItems.begin() + index, fItems.begin() + end);
	return true;
}

void* BList::ItemAt(int32 index) const
{
	return index < 0 || index >= CountItems() ? nullptr : fItems[index];
}

int32 BList::IndexOf(const void* item) const
{
	for (size_t i = 0; i < fItems.size(); i++)
		if (fItems[i] == item)
			return (int32)i;
	return -1;
}
