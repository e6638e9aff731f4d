/*
 * Sets the archive's type through BNodeInfo, after checking that there is a path and a first type
 * to read.
 */
#include "MimeStamp.h"

#include <Node.h>
#include <NodeInfo.h>

void StampMimeType(const Archiver& archiver)
{
	if (archiver.fArchivePath.Path() == nullptr || archiver.fMimeTypeList.CountItems() == 0)
		return;
	BNode node(archiver.fArchivePath.Path());
	if (node.InitCheck() != B_OK)
		return;
	BNodeInfo info(&node);
	info.SetType(static_cast<const char*>(archiver.fMimeTypeList.ItemAt(0)));
}
