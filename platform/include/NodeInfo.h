// A node's file type, kept in its "user.mime_type" extended attribute.
#ifndef _B_NODE_INFO_H
#define _B_NODE_INFO_H

#include <Node.h>

class BNodeInfo {
public:
	BNodeInfo() {}
	explicit BNodeInfo(BNode* node) { SetTo(node); }
	status_t SetTo(BNode* node);
	status_t InitCheck() const;
	status_t SetType(const char* type);
	status_t GetType(char* type) const;	// B_MIME_TYPE_LENGTH bytes

private:
	BNode* fNode = nullptr;
};

#endif
