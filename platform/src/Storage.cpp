/*
 * Maps paths, entries, nodes, files and MIME types onto POSIX calls and libmagic. Paths are made
 * absolute and normalised by BPath::Normalize before they are stored, and system errors are turned
 * into status codes by errno_status. A file's type lives in an extended attribute, which BNodeInfo
 * reads and writes through its BNode. update_mime_info joins the parts: it looks for a stored
 * type, sniffs the content if needed and stores the result. The sniffers are shared by the whole
 * process and used under sMagicLock.
 */
#include <Entry.h>
#include <Mime.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <magic.h>

#include <mutex>
#include <new>
#include <vector>

namespace {

// Errors without a case of their own, such as ENOSPC, come out as B_ERROR. Pass errno straight
// after the failed call, before another call can change it.
status_t errno_status(int error)
{
	switch (error) {
		case ENOENT: return B_ENTRY_NOT_FOUND;
		case EEXIST: return B_FILE_EXISTS;
		case ENOTDIR: return B_NOT_A_DIRECTORY;
		case ENOMEM: return B_NO_MEMORY;
		case EACCES:
		case EPERM: return B_NOT_ALLOWED;
		default: return B_ERROR;
	}
}

std::string current_folder()
{
	std::vector<char> buffer(PATH_MAX);
	// Without a readable working folder, relative paths are taken from the root.
	if (getcwd(buffer.data(), buffer.size()) == nullptr)
		return "/";
	return buffer.data();
}

std::string attribute_name(const char* name)
{
	// Linux keeps attributes of ordinary programs in the "user." namespace, so "mime_type" becomes
	// "user.mime_type".
	return std::string("user.") + name;
}

}	// namespace

// #pragma mark - BPath

std::string BPath::Normalize(const std::string& path)
{
	// Works on the text alone: nothing has to exist, and symbolic links are not resolved, so ".."
	// removes the name before it even if that is a link. "/a//b/./../c/" gives the parts a and b,
	// drops b at "..", adds c and ends as "/a/c".
	std::string absolute = path;
	if (absolute.empty() || absolute[0] != '/')
		absolute = current_folder() + "/" + absolute;
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= absolute.size()) {
		size_t end = absolute.find('/', start);
		if (end == std::string::npos)
			end = absolute.size();
		std::string part = absolute.substr(start, end - start);
		if (part == "..") {
			// At the root there is nothing to go up to, so "/../a" is "/a".
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".")
			parts.push_back(part);
		start = end + 1;
	}
	std::string normal;
	for (const std::string& part : parts)
		normal += "/" + part;
	return normal.empty() ? "/" : normal;
}

BPath::BPath(const char* dir, const char* leaf, bool normalize)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const entry_ref* ref)
{
	SetTo(ref);
}

BPath& BPath::operator=(const char* path)
{
	SetTo(path);
	return *this;
}

status_t BPath::SetTo(const char* dir, const char* leaf, bool normalize)
{
	(void)normalize;	// always normalised: there is no file system lookup to skip
	if (dir == nullptr || *dir == '\0') {
		Unset();
		// Set after Unset, which would leave B_NO_INIT.
		return fStatus = B_BAD_VALUE;
	}
	// Copied before fPath changes, because Append passes this object's own fPath as dir.
	std::string path = dir;
	if (leaf != nullptr) {
		if (*leaf == '/') {
			Unset();
			return fStatus = B_BAD_VALUE;
		}
		path += "/";
		path += leaf;
	}
	fPath = Normalize(path);
	return fStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || ref->Path() == nullptr) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->Path());
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* relative, bool normalize)
{
	if (fStatus != B_OK)
		return fStatus;
	// Checked here although SetTo checks it as well: SetTo would unset the path, while a bad
	// argument to Append leaves it as it was.
	if (relative == nullptr || *relative == '/')
		return B_BAD_VALUE;
	return SetTo(fPath.c_str(), relative, normalize);
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	// The pointer goes into fPath and holds until the path changes. "/a/b" gives "b"; the root
	// gives an empty string.
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK || fPath == "/") {
		parent->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	// "/a/b" has its last slash at 2 and gives "/a"; "/a" has it at 0, where the cut would leave
	// nothing, so the root is named outright. SetTo works on a copy, so parent may be this same
	// object.
	size_t slash = fPath.rfind('/');
	return parent->SetTo(slash == 0 ? "/" : fPath.substr(0, slash).c_str());
}

// #pragma mark - entry_ref

entry_ref::entry_ref()
	: name(nullptr)
{
}

entry_ref::entry_ref(const entry_ref& other)
	: name(nullptr)
{
	// SetPath frees the old name, so name has to be null by now. Each ref gets a name of its own,
	// which its destructor frees.
	SetPath(other.fPath);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this != &other)
		SetPath(other.fPath);
	return *this;
}

entry_ref::~entry_ref()
{
	free(name);
}

void entry_ref::SetPath(const std::string& path)
{
	fPath = path;
	free(name);
	// name is the leaf, allocated by strdup and therefore released with free. It is null for an
	// empty path and an empty string for the root.
	name = path.empty() ? nullptr : strdup(path.c_str() + path.rfind('/') + 1);
}

status_t entry_ref::set_name(const char* newName)
{
	if (newName == nullptr || strchr(newName, '/') != nullptr || fPath.empty())
		return B_BAD_VALUE;
	// Changes the ref only, not the file on disk: "/a/b" with "c" becomes "/a/c". The new path is
	// complete before SetPath frees the old name, so newName may be that very name.
	std::string parent = fPath.substr(0, fPath.rfind('/'));
	SetPath(BPath::Normalize(parent + "/" + newName));
	return B_OK;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == nullptr || *path == '\0' || ref == nullptr)
		return B_BAD_VALUE;
	// The file need not exist; a ref is only a normalised path.
	ref->SetPath(BPath::Normalize(path));
	return B_OK;
}

// #pragma mark - BEntry

status_t BEntry::SetTo(const char* path, bool traverse)
{
	if (path == nullptr || *path == '\0') {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	// The disk is not touched, so B_OK says only that the path is usable; Exists tells whether
	// something is there. The traverse flag is applied later, in Stat and GetRef.
	fPath = BPath::Normalize(path);
	fTraverse = traverse;
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == nullptr || ref->Path() == nullptr) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->Path(), traverse);
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BEntry::Stat(struct stat* info) const
{
	if (fStatus != B_OK)
		return fStatus;
	// When traversing, a link whose target is missing counts as not existing; otherwise the link
	// itself is described.
	int result = fTraverse ? stat(fPath.c_str(), info) : lstat(fPath.c_str(), info);
	return result == 0 ? B_OK : errno_status(errno);
}

bool BEntry::Exists() const
{
	struct stat info;
	return Stat(&info) == B_OK;
}

bool BEntry::IsFile() const
{
	struct stat info;
	return Stat(&info) == B_OK && S_ISREG(info.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat info;
	return Stat(&info) == B_OK && S_ISDIR(info.st_mode);
}

bool BEntry::IsSymLink() const
{
	struct stat info;
	// Uses lstat whatever fTraverse says, since stat would describe the target and never report a
	// link.
	return fStatus == B_OK && lstat(fPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (fTraverse) {
		char resolved[PATH_MAX];
		// realpath fails for a file that does not exist yet; the ref then gets the unresolved path
		// instead of an error.
		if (realpath(fPath.c_str(), resolved) != nullptr)
			return get_ref_for_path(resolved, ref);
	}
	return get_ref_for_path(fPath.c_str(), ref);
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	entry_ref ref;
	status_t status = GetRef(&ref);
	return status == B_OK ? path->SetTo(&ref) : status;
}

status_t BEntry::GetName(char* buffer) const
{
	if (fStatus != B_OK || buffer == nullptr)
		return fStatus != B_OK ? fStatus : B_BAD_VALUE;
	const char* leaf = fPath.c_str() + fPath.rfind('/') + 1;
	// The buffer must hold B_FILE_NAME_LENGTH bytes; a longer name is cut. The root has an empty
	// leaf and is reported as "/".
	snprintf(buffer, B_FILE_NAME_LENGTH, "%s", fPath == "/" ? "/" : leaf);
	return B_OK;
}

status_t BEntry::GetModificationTime(time_t* modified) const
{
	struct stat info;
	status_t status = Stat(&info);
	if (status == B_OK && modified)
		*modified = info.st_mtime;
	return status;
}

status_t BEntry::GetSize(off_t* size) const
{
	struct stat info;
	status_t status = Stat(&info);
	if (status == B_OK && size)
		*size = info.st_size;
	return status;
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return fStatus;
	// IsDirectory may have followed a link, so IsSymLink is asked too: a link to a folder is
	// unlinked and its target stays. rmdir removes empty folders only.
	int result = IsDirectory() && !IsSymLink() ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
	return result == 0 ? B_OK : errno_status(errno);
}

// #pragma mark - BNode, BFile

status_t BNode::SetTo(const char* path)
{
	struct stat info;
	if (path == nullptr || *path == '\0')
		return fStatus = B_BAD_VALUE;
	fPath = BPath::Normalize(path);
	// Unlike BEntry, a node must exist to be valid. It keeps the path, not a descriptor, so
	// attribute calls look the path up anew each time.
	return fStatus = stat(fPath.c_str(), &info) == 0 ? B_OK : errno_status(errno);
}

status_t BNode::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || ref->Path() == nullptr)
		return fStatus = B_BAD_VALUE;
	return SetTo(ref->Path());
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
	size_t length)
{
	(void)type;
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || offset != 0)
		return B_BAD_VALUE;
	// Creates the attribute or replaces its whole value, which is why only offset 0 is accepted.
	// The type is not recorded.
	if (setxattr(fPath.c_str(), attribute_name(name).c_str(), buffer, length, 0) != 0)
		return errno_status(errno);
	return (ssize_t)length;
}

ssize_t BNode::ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
	size_t length) const
{
	(void)type;
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || offset != 0)
		return B_BAD_VALUE;
	ssize_t read = getxattr(fPath.c_str(), attribute_name(name).c_str(), buffer, length);
	// A missing attribute is ENODATA, reported as B_ENTRY_NOT_FOUND. A value larger than the
	// buffer is an error, not a shortened read.
	return read < 0 ? errno_status(errno == ENODATA ? ENOENT : errno) : read;
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	return removexattr(fPath.c_str(), attribute_name(name).c_str()) == 0 ? B_OK : errno_status(errno);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
{
	if (ref && ref->Path())
		SetTo(ref->Path(), openMode);
	else
		fStatus = B_BAD_VALUE;
}

BFile::~BFile()
{
	Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	// Closes the previous file first, so a failed open leaves the object without any file.
	Unset();
	if (path == nullptr || *path == '\0')
		return fStatus = B_BAD_VALUE;
	int flags = O_CLOEXEC;
	// The two lowest bits choose the access mode; the other flags are tested one by one below.
	switch (openMode & 0x3) {
		case B_WRITE_ONLY: flags |= O_WRONLY; break;
		case B_READ_WRITE: flags |= O_RDWR; break;
		default: flags |= O_RDONLY; break;
	}
	if (openMode & B_CREATE_FILE)
		flags |= O_CREAT;
	// O_EXCL has a defined meaning only together with O_CREAT.
	if ((openMode & B_FAIL_IF_EXISTS) && (openMode & B_CREATE_FILE))
		flags |= O_EXCL;
	if (openMode & B_ERASE_FILE)
		flags |= O_TRUNC;
	if (openMode & B_OPEN_AT_END)
		flags |= O_APPEND;
	fPath = BPath::Normalize(path);
	// The permissions matter only when the file is created, and the umask still applies to them.
	fDescriptor = open(fPath.c_str(), flags, 0644);
	return fStatus = fDescriptor >= 0 ? B_OK : errno_status(errno);
}

void BFile::Unset()
{
	if (fDescriptor >= 0)
		close(fDescriptor);
	fDescriptor = -1;
	fStatus = B_NO_INIT;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	// One call only: the result may be less than size, and 0 means the end of the file.
	ssize_t result = read(fDescriptor, buffer, size);
	return result < 0 ? errno_status(errno) : result;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	size_t written = 0;
	// write may take less than it was given: if 4 of 10 bytes go out, the next round sends 6 from
	// offset 4. An interrupted call is repeated. After any other error only the code is returned,
	// not the number of bytes already written.
	while (written < size) {
		ssize_t result = write(fDescriptor, static_cast<const char*>(buffer) + written, size - written);
		if (result < 0) {
			if (errno == EINTR)
				continue;
			return errno_status(errno);
		}
		written += result;
	}
	return (ssize_t)written;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	// The mode goes to lseek unchanged, so callers must pass values that equal the system's SEEK
	// constants.
	off_t result = lseek(fDescriptor, position, (int)seekMode);
	return result < 0 ? errno_status(errno) : result;
}

status_t BFile::GetSize(off_t* size) const
{
	struct stat info;
	if (fDescriptor < 0)
		return B_NO_INIT;
	if (fstat(fDescriptor, &info) != 0)
		return errno_status(errno);
	*size = info.st_size;
	return B_OK;
}

status_t BFile::SetSize(off_t size)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	// Growing the file fills it with zeros; the read and write position does not move.
	return ftruncate(fDescriptor, size) == 0 ? B_OK : errno_status(errno);
}

// #pragma mark - BNodeInfo

status_t BNodeInfo::SetTo(BNode* node)
{
	// Only the pointer is kept, so the node must outlive its use here.
	fNode = node;
	return InitCheck();
}

status_t BNodeInfo::InitCheck() const
{
	return fNode == nullptr ? B_NO_INIT : fNode->InitCheck();
}

status_t BNodeInfo::SetType(const char* type)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	// An empty type means none: the attribute is removed rather than stored empty.
	if (type == nullptr || *type == '\0')
		return fNode->RemoveAttr("mime_type");
	if (strlen(type) >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	ssize_t written = fNode->WriteAttr("mime_type", B_STRING_TYPE, 0, type, strlen(type) + 1);
	return written < 0 ? (status_t)written : B_OK;
}

status_t BNodeInfo::GetType(char* type) const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	char buffer[B_MIME_TYPE_LENGTH];
	// One byte is held back for the terminator set below, so a value stored without one still ends
	// properly. The caller's buffer needs B_MIME_TYPE_LENGTH bytes.
	ssize_t read = fNode->ReadAttr("mime_type", B_STRING_TYPE, 0, buffer, sizeof(buffer) - 1);
	if (read < 0)
		return (status_t)read;
	buffer[read] = '\0';
	strcpy(type, buffer);
	return B_OK;
}

// #pragma mark - MIME sniffing

namespace {

std::mutex& sMagicLock = *new std::mutex;	// never destroyed, for threads still sniffing at exit
// Two sniffers. The first runs libmagic's built-in tests alone (tar, JSON, CSV, the
// compound document format, the encoding of a text), which it runs before its database of
// formats: what they name, a full sniffer names too. A file that reads as text is
// "text/plain" here whatever its kind, even where a signature in the database would name it
// (a script, a web page, a PGP key, an ar archive of text files): those tests are regular
// expressions that take milliseconds to compile in each process, and no add-on reads a text;
// the formats of the add-ons hold control bytes in their headers. Only a file that is neither
// goes to the second, which runs every test but those of text, and so knows every binary
// format exactly as a full sniffer does.
magic_t sBuiltInMagic = nullptr;
magic_t sBinaryMagic = nullptr;
const char* const kNothingKnown = "application/octet-stream";

// A copy of the process made by fork while another thread sniffed starts with sniffers of its
// own (the ones in use are left as they are).
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sMagicLock) std::mutex;
	sBuiltInMagic = nullptr;
	sBinaryMagic = nullptr;
});

// libmagic is loaded at the first sniff: a process that never sniffs (the command, when an
// archive's name and signature agree) starts without it and the three compression libraries
// it needs, a quarter of a millisecond.
struct MagicLibrary {
	decltype(&magic_open) open = nullptr;
	decltype(&magic_load) load = nullptr;
	decltype(&magic_file) file = nullptr;
	decltype(&magic_close) close = nullptr;
};

// Under sMagicLock; null when the library or one of its functions is missing.
const MagicLibrary* magic_library()
{
	static MagicLibrary library;
	static bool tried = false;
	if (!tried) {
		// Set before loading, so a failure is remembered and dlopen is not repeated at each sniff.
		// The handle stays open because the function pointers lead into it.
		tried = true;
		void* handle = dlopen("libmagic.so.1", RTLD_NOW | RTLD_LOCAL);
		if (handle == nullptr)
			handle = dlopen("libmagic.so", RTLD_NOW | RTLD_LOCAL);
		if (handle != nullptr) {
			library.open = reinterpret_cast<decltype(library.open)>(dlsym(handle, "magic_open"));
			library.load = reinterpret_cast<decltype(library.load)>(dlsym(handle, "magic_load"));
			library.file = reinterpret_cast<decltype(library.file)>(dlsym(handle, "magic_file"));
			library.close = reinterpret_cast<decltype(library.close)>(
				dlsym(handle, "magic_close"));
		}
	}
	return library.open && library.load && library.file && library.close ? &library : nullptr;
}

// Call with sMagicLock held. sniffer is one of the shared variables above, opened once and then
// reused; skipped names the tests to leave out. MAGIC_ERROR makes a file that cannot be read give
// null instead of a description.
magic_t open_sniffer(const MagicLibrary& magic, magic_t& sniffer, int skipped)
{
	if (sniffer != nullptr)
		return sniffer;
	sniffer = magic.open(MAGIC_MIME_TYPE | MAGIC_SYMLINK | MAGIC_ERROR | skipped);
	if (sniffer != nullptr && magic.load(sniffer, nullptr) != 0) {
		// A sniffer without its database is not kept, so the next call tries again.
		magic.close(sniffer);
		sniffer = nullptr;
	}
	return sniffer;
}

void load_sniffer()
{
	std::lock_guard<std::mutex> lock(sMagicLock);
	// Prepares the first sniffer only; the second is opened when a file needs it. A failure is not
	// reported here, and sniff makes its own attempt.
	if (const MagicLibrary* magic = magic_library())
		open_sniffer(*magic, sBuiltInMagic, MAGIC_NO_CHECK_SOFT);
}

status_t sniff(const char* path, BString* type)
{
	std::lock_guard<std::mutex> lock(sMagicLock);
	const MagicLibrary* magic = magic_library();
	if (magic == nullptr)
		return B_ERROR;
	const char* found = nullptr;
	if (magic_t builtIn = open_sniffer(*magic, sBuiltInMagic, MAGIC_NO_CHECK_SOFT))
		found = magic->file(builtIn, path);
	// The second sniffer is asked when the first failed or had no better name than kNothingKnown.
	// A "text/plain" from the first is final.
	if (found == nullptr || strcmp(found, kNothingKnown) == 0) {
		magic_t binary = open_sniffer(*magic, sBinaryMagic, MAGIC_NO_CHECK_TEXT);
		if (binary == nullptr)
			return B_ERROR;
		found = magic->file(binary, path);
	}
	if (found == nullptr)
		return B_ENTRY_NOT_FOUND;
	// The text belongs to the sniffer and lasts until its next use, so it is handed over while the
	// lock is held.
	type->SetTo(found);
	return B_OK;
}

}	// namespace

status_t BMimeType::GuessMimeType(const char* path, BMimeType* type)
{
	if (path == nullptr || type == nullptr)
		return B_BAD_VALUE;
	struct stat info;
	// Reports a missing file with its own error, before libmagic has to be loaded.
	if (stat(path, &info) != 0)
		return errno_status(errno);
	return sniff(path, &type->fType);
}

status_t BMimeType::GuessMimeType(const entry_ref* ref, BMimeType* type)
{
	return ref ? GuessMimeType(ref->Path(), type) : B_BAD_VALUE;
}

void BMimeType::LoadSniffer()
{
	load_sniffer();
}

status_t update_mime_info(const char* path, bool recursive, bool synchronous, int32 force)
{
	(void)recursive;
	(void)synchronous;
	BNode node(path);
	if (node.InitCheck() != B_OK)
		return node.InitCheck();
	BNodeInfo info(&node);
	char existing[B_MIME_TYPE_LENGTH];
	// Without force a stored type is kept. If GetType fails for whatever reason, the file is
	// sniffed.
	if (force == B_UPDATE_MIME_INFO_NO_FORCE && info.GetType(existing) == B_OK)
		return B_OK;
	BMimeType type;
	status_t status = BMimeType::GuessMimeType(path, &type);
	// If sniffing fails, the attribute is left as it was.
	return status == B_OK ? info.SetType(type.Type()) : status;
}
