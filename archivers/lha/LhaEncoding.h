// Member names as the archive stores them, in whatever the archiver's system used: UTF-8,
// Shift_JIS (Japanese LHA), Latin-1 (jlha, which stores every name so), or a DOS code page.
// What a user sees and gets is UTF-8 where the conversion is sure, and the stored bytes where
// it is not.
#ifndef _LHA_ENCODING_H
#define _LHA_ENCODING_H

#include <string>

// The stored name as UTF-8: as it is when ASCII or UTF-8; converted from Shift_JIS (CP932)
// when every byte beyond ASCII belongs to a double-byte character that converts; from Latin-1
// when every byte beyond ASCII is a printable Latin-1 character; else the bytes as they are.
std::string ShownName(const std::string& stored);

// jlha's name as the bytes of the archive: jlha prints each stored byte beyond ASCII as the
// Latin-1 character of that value.
std::string JlhaStoredBytes(const char* name);

#endif
