/*
 * Holds named fields, each with one type and a list of values kept as raw bytes, and optionally
 * the slot on which a sender waits for an answer. The Add methods check their input and end in
 * AddData; the Find methods go through FindData, those for fixed-size values by way of FindTyped.
 * A message answers its slot at most once, through SendReply or else on destruction.
 */
#include <Message.h>

#include "Ports.h"

#include <Entry.h>

#include <string.h>

BMessage::BMessage(const BMessage& other)
	: what(other.what), fFields(other.fFields)
{
	// A copy is a new message: answering it does not answer the original's sender.
}

BMessage& BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		what = other.what;
		fFields = other.fFields;
		fReplySlot.reset();
	}
	return *this;
}

BMessage::~BMessage()
{
	// A sender may still be waiting on the slot. SendReply drops the slot after answering, so this
	// reaches only messages that got no reply, and gives the sender B_NO_REPLY.
	if (fReplySlot)
		fReplySlot->Answer(BMessage(B_NO_REPLY));
}

BMessage::Field* BMessage::FindField(const char* name)
{
	if (name == nullptr)
		return nullptr;
	for (Field& field : fFields)
		if (field.name == name)
			return &field;
	return nullptr;
}

const BMessage::Field* BMessage::FindField(const char* name) const
{
	return const_cast<BMessage*>(this)->FindField(name);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t size)
{
	if (name == nullptr || *name == '\0' || size < 0 || (data == nullptr && size > 0))
		return B_BAD_VALUE;
	// The first value fixes the type of the field. Two AddInt32 calls for "n" make one field with
	// values at index 0 and 1; an AddString for "n" then fails with B_BAD_TYPE.
	Field* field = FindField(name);
	if (field == nullptr) {
		fFields.push_back(Field{name, type, {}});
		field = &fFields.back();
	} else if (field->type != type)
		return B_BAD_TYPE;
	field->values.emplace_back(static_cast<const char*>(data), (size_t)size);
	return B_OK;
}

status_t BMessage::AddString(const char* name, const char* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	// Stored with its terminator, as the platform does.
	return AddData(name, B_STRING_TYPE, text, strlen(text) + 1);
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return AddData(name, B_FLOAT_TYPE, &value, sizeof(value));
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return AddData(name, B_DOUBLE_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, sizeof(value));
}

status_t BMessage::AddBool(const char* name, bool value)
{
	return AddData(name, B_BOOL_TYPE, &value, sizeof(value));
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// Stores the address itself, not what it points to, which must outlive any use of the pointer
	// found later.
	return AddData(name, B_POINTER_TYPE, &pointer, sizeof(pointer));
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr || ref->Path() == nullptr)
		return B_BAD_VALUE;
	// Only the path is stored, with its terminator; FindRef builds a new ref from it.
	return AddData(name, B_REF_TYPE, ref->Path(), strlen(ref->Path()) + 1);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* size) const
{
	const Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= (int32)field->values.size())
		return B_BAD_INDEX;
	// The result points into the message, so it holds only until the field is changed or removed,
	// or the message goes away.
	if (data)
		*data = field->values[index].data();
	if (size)
		*size = (ssize_t)field->values[index].size();
	return B_OK;
}

status_t BMessage::FindTyped(const char* name, type_code type, int32 index, void* out,
	size_t size) const
{
	const void* data;
	ssize_t found;
	status_t status = FindData(name, type, index, &data, &found);
	if (status != B_OK)
		return status;
	// AddData takes any size for any type: an int32 field added with 8 bytes is refused here,
	// before memcpy could write past out.
	if ((size_t)found != size)
		return B_BAD_VALUE;
	memcpy(out, data, size);
	return B_OK;
}

status_t BMessage::FindString(const char* name, int32 index, const char** text) const
{
	const void* data;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, nullptr);
	if (status == B_OK && text)
		*text = static_cast<const char*>(data);
	return status;
}

status_t BMessage::FindString(const char* name, int32 index, BString* text) const
{
	const char* found;
	status_t status = FindString(name, index, &found);
	if (status == B_OK && text)
		text->SetTo(found);
	return status;
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return FindTyped(name, B_FLOAT_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
	return FindTyped(name, B_DOUBLE_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindTyped(name, B_INT32_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	return FindTyped(name, B_INT64_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindTyped(name, B_BOOL_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindTyped(name, B_POINTER_TYPE, 0, pointer, sizeof(*pointer));
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	const void* data;
	status_t status = FindData(name, B_REF_TYPE, index, &data, nullptr);
	if (status == B_OK && ref)
		status = get_ref_for_path(static_cast<const char*>(data), ref);
	return status;
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	const Field* field = FindField(name);
	// A missing name also sets the outputs, to 0, so a caller may loop up to count without looking
	// at the status.
	if (field == nullptr) {
		if (type)
			*type = 0;
		if (count)
			*count = 0;
		return B_NAME_NOT_FOUND;
	}
	if (type)
		*type = field->type;
	if (count)
		*count = (int32)field->values.size();
	return B_OK;
}

bool BMessage::HasString(const char* name, int32 index) const
{
	// The cast picks the overload for const char**, which accepts null.
	return FindString(name, index, (const char**)nullptr) == B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	// Counts fields, not values: a name with three strings adds one.
	for (const Field& field : fFields)
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	return count;
}

status_t BMessage::RemoveName(const char* name)
{
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (name != nullptr && it->name == name) {
			fFields.erase(it);
			// Names are unique, since AddData extends an existing field, and the erase has made
			// the iterator invalid, so the search ends here.
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (index < 0 || index >= (int32)field->values.size())
		return B_BAD_INDEX;
	// Later values move down: after removing index 1 of three, the last one is at index 1. A field
	// left without values is removed too.
	field->values.erase(field->values.begin() + index);
	if (field->values.empty())
		RemoveName(name);
	return B_OK;
}

status_t BMessage::MakeEmpty()
{
	// The what code and the reply slot stay, so an emptied message can still be answered.
	fFields.clear();
	return B_OK;
}

status_t BMessage::SendReply(BMessage* reply)
{
	if (!fReplySlot)
		return B_BAD_VALUE;
	fReplySlot->Answer(reply ? *reply : BMessage(B_NO_REPLY));
	// Letting go of the slot makes a second SendReply fail with B_BAD_VALUE and keeps the
	// destructor from answering again.
	fReplySlot.reset();
	return B_OK;
}

status_t BMessage::SendReply(uint32 command)
{
	BMessage reply(command);
	return SendReply(&reply);
}

bool BMessage::IsSourceWaiting() const
{
	return fReplySlot && !fReplySlot->Answered();
}
