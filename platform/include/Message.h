// A message: a what code and named, typed fields, each holding one or more values.
#ifndef _B_MESSAGE_H
#define _B_MESSAGE_H

#include <String.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

struct entry_ref;
class BReplySlot;

// Each code packs four characters into 32 bits, the first in the top byte: '_NRP' is 0x5F4E5250.
// BLooper::Loop takes B_QUIT_REQUESTED as its own signal to end only when the looper itself is the
// target.
enum : uint32 {
	B_NO_REPLY = '_NRP',
	B_QUIT_REQUESTED = '_QRQ'
};

class BMessage {
public:
	BMessage() {}
	explicit BMessage(uint32 what) : what(what) {}
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	~BMessage();

	status_t AddData(const char* name, type_code type, const void* data, ssize_t size);
	status_t AddString(const char* name, const char* text);
	// Only the pointer is passed on, not the length, so the text stops at its first zero byte.
	status_t AddString(const char* name, const BString& text) { return AddString(name, text.String()); }
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddRef(const char* name, const entry_ref* ref);

	status_t FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* size) const;
	status_t FindString(const char* name, int32 index, const char** text) const;
	status_t FindString(const char* name, const char** text) const { return FindString(name, 0, text); }
	status_t FindString(const char* name, int32 index, BString* text) const;
	status_t FindString(const char* name, BString* text) const { return FindString(name, 0, text); }
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }
	status_t FindDouble(const char* name, double* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }

	// Type and number of values of a field; B_NAME_NOT_FOUND when there is none.
	status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
	bool HasString(const char* name, int32 index = 0) const;
	int32 CountNames(type_code type = B_ANY_TYPE) const;
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);
	status_t MakeEmpty();
	// Looks at the fields alone: a message that has just a what code counts as empty.
	bool IsEmpty() const { return fFields.empty(); }

	// Answering a message sent with a reply holder; a message answered never gets B_NO_REPLY.
	status_t SendReply(BMessage* reply);
	status_t SendReply(uint32 command);
	bool IsSourceWaiting() const;

	uint32 what = 0;

private:
	// BMessenger needs access to put a reply slot into the copy it queues.
	friend class BMessenger;
	friend class BLooper;

	// The type belongs to the field, not to the single value, so the values under one name share
	// it.
	struct Field {
		std::string name;
		type_code type;
		// A std::string serves as a byte buffer here: it knows its own length, so a value may
		// contain zero bytes.
		std::vector<std::string> values;
	};

	Field* FindField(const char* name);
	const Field* FindField(const char* name) const;
	status_t FindTyped(const char* name, type_code type, int32 index, void* out, size_t size) const;

	std::vector<Field> fFields;
	// The synchronous BMessenger::SendMessage sets this on the queued copy and keeps a second
	// owner for the waiting sender. With shared ownership either side may finish first: after a
	// timeout, a late answer still has a live slot to go to.
	std::shared_ptr<BReplySlot> fReplySlot;
};

#endif
