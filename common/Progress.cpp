/*
 * Reports progress through one reused message, waiting without a timeout for the reply to each
 * send.
 */
#include "Progress.h"

#include "ArchiverAddon.h"

ProgressSender::ProgressSender(BMessenger* messenger, float delta)
	: fMessenger(messenger), fMessage(MSG_PROGRESS), fReply(MSG_PROGRESS_REPLY)
{
	fMessage.AddFloat("delta", delta);
}

void ProgressSender::Send(const char* text)
{
	if (fMessenger == nullptr)
		return;
	// AddString appends to a field, so the previous text must go first.
	fMessage.RemoveName("text");
	fMessage.AddString("text", text ? text : "");
	SendMessage();
}

void ProgressSender::SendMessage()
{
	if (fMessenger != nullptr)
		fMessenger->SendMessage(&fMessage, &fReply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}
