// Progress to the host: one message per member done, sent synchronously so that the host has
// answered before the next output line is read.
#ifndef _PROGRESS_H
#define _PROGRESS_H

#include <Message.h>
#include <Messenger.h>

class ProgressSender {
public:
	// A null messenger sends nothing.
	explicit ProgressSender(BMessenger* messenger, float delta = 1.0f);

	bool Active() const { return fMessenger != nullptr; }
	// Replaces "text" by the given text, sends, and waits for the answer.
	void Send(const char* text);
	// Sends the message as it stands (for callers that set other fields themselves).
	void SendMessage();
	BMessage& Message() { return fMessage; }

private:
	BMessenger* fMessenger;
	BMessage fMessage;
	BMessage fReply;
};

#endif
