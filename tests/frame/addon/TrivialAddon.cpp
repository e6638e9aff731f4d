// The smallest add-on: it registers its types and looks up one tool, as every add-on does.
#include <Archiver.h>

#include "AddonExport.h"
#include "ArchiverAddon.h"

#include <string.h>

namespace {

class TrivialArchiver : public Archiver {
public:
	TrivialArchiver()
	{
		fMimeTypeList.AddItem(strdup("application/x-trivial"));
		fMimeTypeList.AddItem(strdup("application/trivial"));
		SetArchiveType("trivial");
		SetArchiveExtension(".triv");
		fError = RESULT_DONE;
		if (!IsBinaryFound(fToolPath, "trivial-tool"))
			fError = RESULT_BINARY_MISSING;
	}

	char fToolPath[1024];
};

}	// namespace

DEFINE_ARCHIVER_FACTORY(TrivialArchiver)
