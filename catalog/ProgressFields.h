// Reading the add-ons' progress messages, as both hosts answer them.
#ifndef _PROGRESS_FIELDS_H
#define _PROGRESS_FIELDS_H

#include <Message.h>

// What one progress message says. Each counts its "delta" (members done since the one
// before), may name its member in "text", and may say what went wrong with it in "error".
struct ProgressFields {
	bool hasDelta = false;
	float delta = 0;
	const char* text = nullptr;		// null where the message names no member
	const char* error = nullptr;	// null where nothing went wrong (an empty error too)
};

// False for a message that is not a progress message; the strings live as long as it.
bool ReadProgressFields(const BMessage* message, ProgressFields& fields);
// The reply the add-on waits for before it goes on.
void AnswerProgress(BMessage* message);

#endif
