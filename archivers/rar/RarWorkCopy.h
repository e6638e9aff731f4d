// The archive rar changes, apart from the user's. rar writes a changed archive anew and
// renames it over the old one, so the user's file would become another file (its hard links,
// extended attributes and owner lost), and it locks the archive it works on, so the frame's
// lock on the user's archive would make it give up. So rar works on a copy in a private folder
// beside the archive (where that folder takes no new one, in the host's temporary folder), with
// its own temporary files in the same folder, and the copy takes the archive's place only once
// rar has finished well. rar adds ".rar" to a name without an extension: the copy has a name of
// its own.
#ifndef _RAR_WORK_COPY_H
#define _RAR_WORK_COPY_H

#include "WorkCopy.h"

#include <string>

inline WorkCopyNames RarWorkCopyNames()
{
	return WorkCopyNames::Fixed("rar", "work.rar");
}

// rar's work-folder switch, "-w" with the copy's private folder.
inline std::string RarWorkFolderSwitch(const WorkCopy& work)
{
	return "-w" + work.Folder();
}

#endif
