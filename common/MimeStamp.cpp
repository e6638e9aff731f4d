#include "MimeStamp.h"

#include <Node.h>
#include <NodeInfo.h>

#include <string.h>

void StampMimeType(const Archiver& archiver)
{
	if (archiver.fArchivePath.Path() == nullptr || archiver.fMimeTypeList.CountItems() == 0)
		return;
	BNode node(archiver.fArchivePath.Path());
	if (node.InitCheck() != B_OK)
		return;
	BNodeInfo info(&node);
	const char* type = static_cast<const char*>(archiver.fMimeTypeList.ItemAt(0));
	// A type the file already has stays as it was written, by whichever program.
	char present[B_MIME_TYPE_LENGTH] = {};
	if (info.GetType(present) == B_OK && present[0] != '\0')
		return;
	info.SetType(type);
}
