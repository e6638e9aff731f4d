// A host written against the public header alone: Archiver.h brings the status and message
// codes and the factory's name and type, with nothing from the add-ons' own folder.
#include <Archiver.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(ContractHeaderTest, ArchiverHeaderAloneLoadsAnAddon)
{
	static_assert(RESULT_DONE == 0x61617264, "the first character is the most significant");
	static_assert(RESULT_PASSWORD_ERROR == 'pwer' && MSG_PROGRESS == 'upda',
		"codes come with the header");
	void* handle = dlopen(TRIVIAL_ADDON, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(nullptr, handle) << dlerror();
	ArchiverFactory factory
		= reinterpret_cast<ArchiverFactory>(dlsym(handle, ARCHIVER_FACTORY_NAME));
	ASSERT_NE(nullptr, factory);
	Archiver* archiver = factory();
	ASSERT_NE(nullptr, archiver);
	EXPECT_EQ(RESULT_BINARY_MISSING, archiver->fError);
	EXPECT_STREQ("tool did not start", ResultText(-1));
	delete archiver;
	dlclose(handle);
}

}	// namespace
