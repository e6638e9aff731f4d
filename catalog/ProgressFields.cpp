/*
 * Unpacks a progress message into plain fields and sends the reply that lets its sender continue.
 */
#include "ProgressFields.h"

#include <ArchiverAddon.h>

bool ReadProgressFields(const BMessage* message, ProgressFields& fields)
{
	// Clears what an earlier message left, also when this one is refused.
	fields = ProgressFields();
	if (message->what != MSG_PROGRESS)
		return false;
	fields.hasDelta = message->FindFloat("delta", &fields.delta) == B_OK;
	if (!fields.hasDelta)
		fields.delta = 0;
	if (message->FindString("text", &fields.text) != B_OK)
		fields.text = nullptr;
	if (message->FindString("error", &fields.error) != B_OK || fields.error == nullptr
		|| *fields.error == '\0')
		fields.error = nullptr;
	return true;
}

void AnswerProgress(BMessage* message)
{
	BMessage reply(MSG_PROGRESS_REPLY);
	message->SendReply(&reply);
}
