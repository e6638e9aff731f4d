/*
 * Carries messages from senders to a looper's own thread and brings answers back. A sender copies
 * its message into the looper's port, and Loop takes the envelopes out one at a time, in order,
 * and hands each to its target handler. A synchronous sender also hangs a reply slot on its copy
 * and sleeps on it until an answer, the message's destruction or its timeout. Messengers hold the
 * port weakly, so they can outlive the looper, and a closed port refuses whatever still comes.
 */
#include <Looper.h>
#include <Messenger.h>

#include "Ports.h"

#include <algorithm>
#include <chrono>

void BReplySlot::Answer(const BMessage& reply)
{
	std::lock_guard<std::mutex> lock(fLock);
	// The first answer stands, so a later one, such as the B_NO_REPLY of a destroyed message,
	// cannot replace a real reply.
	if (fDone)
		return;
	fReply = reply;
	fDone = true;
	fAnswered.notify_all();
}

bool BReplySlot::Answered()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fDone;
}

bool BReplySlot::Wait(bigtime_t timeout, BMessage* reply)
{
	// The waiting thread sleeps until the answer comes: a sender waits on its host for every
	// member, and that wait must cost no processor time.
	std::unique_lock<std::mutex> lock(fLock);
	// The infinite timeout needs its own branch: wait_for adds the timeout to the present time,
	// and that sum would overflow.
	if (timeout == B_INFINITE_TIMEOUT)
		fAnswered.wait(lock, [this] { return fDone; });
	else if (!fAnswered.wait_for(lock, std::chrono::microseconds(timeout), [this] { return fDone; }))
		return false;
	if (reply)
		*reply = fReply;
	return true;
}

status_t BLooperPort::Push(std::unique_ptr<BMessage> message, BHandler* target)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fClosed)
		return B_BAD_PORT_ID;
	fQueue.push_back(Envelope{std::move(message), target});
	fArrived.notify_one();
	return B_OK;
}

bool BLooperPort::Pop(Envelope* envelope)
{
	std::unique_lock<std::mutex> lock(fLock);
	// The predicate is checked under the lock before sleeping, so a Push or Close that came
	// earlier is not missed.
	fArrived.wait(lock, [this] { return fClosed || !fQueue.empty(); });
	if (fQueue.empty())
		return false;
	*envelope = std::move(fQueue.front());
	fQueue.pop_front();
	return true;
}

void BLooperPort::Close()
{
	// Declared outside the locked block, so the messages are destroyed after the lock is released
	// and their answers never run under it.
	std::deque<Envelope> left;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fClosed = true;
		left.swap(fQueue);
		fArrived.notify_all();
	}
	// Destroying the messages answers their waiting senders with B_NO_REPLY.
}

BHandler::BHandler(const char* name)
	: fName(name)
{
}

BHandler::~BHandler()
{
	if (fLooper != nullptr && fLooper != this)
		fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message)
{
	(void)message;
}

BLooper::BLooper(const char* name)
	: BHandler(name), fPort(std::make_shared<BLooperPort>())
{
	AddHandler(this);
}

// Closing the port first wakes a blocked Pop, without which the join could wait for ever. When
// Loop itself deletes the looper, the thread cannot join itself and is detached instead.
BLooper::~BLooper()
{
	fPort->Close();
	if (fThread.joinable()) {
		if (fThread.get_id() == std::this_thread::get_id())
			fThread.detach();
		else
			fThread.join();
	}
	// The looper is in its own list too, so this clears its own fLooper before ~BHandler runs.
	for (BHandler* handler : fHandlers)
		handler->fLooper = nullptr;
}

thread_id BLooper::Run()
{
	if (!fThread.joinable())
		fThread = std::thread(&BLooper::Loop, this);
	return 1;
}

void BLooper::Quit()
{
	if (fThread.joinable() && fThread.get_id() == std::this_thread::get_id()) {
		// Called from a handler: the loop ends after this message and deletes the looper.
		fDeleteOnQuit = true;
		PostMessage(B_QUIT_REQUESTED);
		return;
	}
	// The request queues behind earlier messages, which are still dispatched before the join
	// returns. A looper that was never run has no thread to join and is deleted at once.
	PostMessage(B_QUIT_REQUESTED);
	if (fThread.joinable())
		fThread.join();
	delete this;
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->fLooper == this)
		return;
	handler->fLooper = this;
	fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (found == fHandlers.end())
		return false;
	fHandlers.erase(found);
	handler->fLooper = nullptr;
	return true;
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	return fPort->Push(std::make_unique<BMessage>(*message), handler ? handler : this);
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	handler->MessageReceived(message);
}

void BLooper::Loop()
{
	BLooperPort::Envelope envelope;
	while (fPort->Pop(&envelope)) {
		BMessage* message = envelope.message.get();
		if (message->what == B_QUIT_REQUESTED && envelope.target == this) {
			envelope.message.reset();
			fPort->Close();
			if (fDeleteOnQuit)
				delete this;
			return;
		}
		DispatchMessage(message, envelope.target);
		// Destroying the message here, before the next Pop can block, lets a sender whose message
		// got no answer go on at once.
		envelope.message.reset();
	}
}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
	// A given looper decides the port even when a handler is named. With no handler, the looper
	// itself is the target.
	const BLooper* target = looper ? looper : (handler ? handler->Looper() : nullptr);
	if (target != nullptr) {
		fPort = target->fPort;
		fHandler = const_cast<BHandler*>(handler ? handler : target);
	}
	if (result)
		*result = target ? B_OK : B_BAD_VALUE;
}

bool BMessenger::IsValid() const
{
	return !fPort.expired();
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	(void)replyTo;
	(void)timeout;
	auto port = fPort.lock();
	if (!port)
		return B_BAD_PORT_ID;
	if (message == nullptr)
		return B_BAD_VALUE;
	return port->Push(std::make_unique<BMessage>(*message), fHandler);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout,
	bigtime_t replyTimeout) const
{
	// The queue has no bound, so delivery never waits.
	(void)deliveryTimeout;
	auto port = fPort.lock();
	if (!port)
		return B_BAD_PORT_ID;
	if (message == nullptr || reply == nullptr)
		return B_BAD_VALUE;
	auto copy = std::make_unique<BMessage>(*message);
	auto slot = std::make_shared<BReplySlot>();
	copy->fReplySlot = slot;
	status_t status = port->Push(std::move(copy), fHandler);
	// The strong reference is dropped before the wait, so a sleeping sender does not keep the port
	// of a deleted looper alive.
	port.reset();
	if (status != B_OK)
		return status;
	// After a timeout the message may still be handled; the shared slot lives on with it, so a
	// late answer has somewhere to go.
	if (!slot->Wait(replyTimeout, reply))
		return B_TIMED_OUT;
	return B_OK;
}
