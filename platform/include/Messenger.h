// Sends messages to a handler in a looper, from any thread, and waits for replies.
#ifndef _B_MESSENGER_H
#define _B_MESSENGER_H

#include <Message.h>
#include <SupportDefs.h>

#include <memory>

class BHandler;
class BLooper;
class BLooperPort;

class BMessenger {
public:
	BMessenger() {}
	BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);

	bool IsValid() const;

	// Asynchronous send.
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	// Synchronous send: returns once the receiver has answered (or B_TIMED_OUT). A message
	// the receiver handled without answering gets a B_NO_REPLY reply.
	status_t SendMessage(BMessage* message, BMessage* reply,
		bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

private:
	std::weak_ptr<BLooperPort> fPort;
	BHandler* fHandler = nullptr;
};

#endif
