// The queue behind a looper and the slot a synchronous sender waits on. Private to the layer.
#ifndef _PLATFORM_PORTS_H
#define _PLATFORM_PORTS_H

#include <Message.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class BHandler;

class BReplySlot {
public:
	void Answer(const BMessage& reply);
	bool Answered();
	// False on timeout.
	bool Wait(bigtime_t timeout, BMessage* reply);

private:
	std::mutex fLock;
	std::condition_variable fAnswered;

	bool fDone = false;
	BMessage fReply;
};

class BLooperPort {
public:
	struct Envelope {
		std::unique_ptr<BMessage> message;
		BHandler* target;
	};

	status_t Push(std::unique_ptr<BMessage> message, BHandler* target);
	// Blocks until a message arrives; false once the port is closed and empty.
	bool Pop(Envelope* envelope);
	// Refuses further messages; those still queued are answered with B_NO_REPLY.
	void Close();

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::deque<Envelope> fQueue;
	bool fClosed = false;
};

#endif
