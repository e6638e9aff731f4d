// Nodes (a file-system object and its attributes) and files.
#ifndef _B_NODE_H
#define _B_NODE_H

#include <SupportDefs.h>

#include <string>

struct entry_ref;

class BNode {
public:
	BNode() {}
	// A constructor cannot return the status of SetTo, so check InitCheck() afterwards.
	BNode(const char* path) { SetTo(path); }
	BNode(const entry_ref* ref) { SetTo(ref); }
	virtual ~BNode() {}

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t InitCheck() const { return fStatus; }

	// Attributes live in the file's extended attributes under "user.".
	ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer, size_t length);
	ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer, size_t length) const;
	status_t RemoveAttr(const char* name);

	// Never null: an unset node gives an empty string. The pointer holds only until fPath changes.
	const char* NodePath() const { return fPath.c_str(); }

protected:
	std::string fPath;
	status_t fStatus = B_NO_INIT;
};

// Flags to be joined with |: B_WRITE_ONLY, B_CREATE_FILE and B_ERASE_FILE together make 0x0601.
// B_READ_ONLY is zero, so no bit can be tested for it.
enum {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_FAIL_IF_EXISTS = 0x0100,
	B_CREATE_FILE = 0x0200,
	B_ERASE_FILE = 0x0400,
	B_OPEN_AT_END = 0x0800
};

// The SetTo declared here hides the one-argument forms of BNode, so a BFile is set with an open
// mode.
class BFile : public BNode {
public:
	BFile() {}
	BFile(const char* path, uint32 openMode) { SetTo(path, openMode); }
	BFile(const entry_ref* ref, uint32 openMode);
	~BFile() override;

	// B_FAIL_IF_EXISTS with B_CREATE_FILE never follows a link at the path.
	status_t SetTo(const char* path, uint32 openMode);
	void Unset();
	ssize_t Read(void* buffer, size_t size);
	ssize_t Write(const void* buffer, size_t size);
	off_t Seek(off_t position, uint32 seekMode);
	status_t GetSize(off_t* size) const;
	status_t SetSize(off_t size);
	int Descriptor() const { return fDescriptor; }

private:
	// Descriptor 0 is a valid one, so "not open" has to be -1.
	int fDescriptor = -1;
};

#endif
