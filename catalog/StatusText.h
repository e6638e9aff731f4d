// A status code as the user reads it.
#ifndef _STATUS_TEXT_H
#define _STATUS_TEXT_H

#include <SupportDefs.h>

#include <string>

// The code as its four characters ("errf"), or as a number when it is not one.
std::string StatusCode(status_t result);
// "errors found (errf)"; a tool that could not be started (-1) says so.
std::string StatusInWords(status_t result);

#endif
