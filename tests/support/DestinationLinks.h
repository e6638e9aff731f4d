// What the tests of a link that already stands in an extraction's destination share: a source
// tree (sub/b.bin, sub/deeper/c.bin, top.txt), the archive a format's own tool makes of it, a
// destination whose "sub" is a link leading out of it, and what must then be true.
#ifndef _DESTINATION_LINKS_H
#define _DESTINATION_LINKS_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

class DestinationLinkTest : public ::testing::Test {
protected:
	// make: the shell command that makes ARCHIVE (in the source folder, "../" + archive) of
	// sub and top.txt.
	DestinationLinkTest(const char* addon, const std::string& archive, const std::string& make);

	void SetUp() override;

	// An empty destination "d" whose "sub" links to the folder "elsewhere", emptied.
	std::string LinkedDestination();
	// A destination "d" whose "sub" links to "real" inside it.
	std::string InsideLinkedDestination();
	// Nothing was written where the link leads, top.txt was extracted, and the error text names
	// the member left out.
	void ExpectNothingThroughTheLink(const std::string& destination, const std::string& what);

	TempDir fDir;
	std::string fArchive;
	LoadedAddon fAddon;
};

#endif
