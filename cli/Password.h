// The user's password: typed on the terminal without echo, or one line of standard input when
// that is not a terminal. Never an argument, so no process list shows it.
#ifndef _PASSWORD_H
#define _PASSWORD_H

#include <string>

// False with a message when no password could be read. The caller wipes it after use.
bool ReadPassword(std::string& password, std::string& error);
void WipePassword(std::string& password);

#endif
