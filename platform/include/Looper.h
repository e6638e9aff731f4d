// A handler receives messages; a looper is a thread that takes messages from its queue and
// hands each to its target handler.
#ifndef _B_LOOPER_H
#define _B_LOOPER_H

#include <Message.h>
#include <SupportDefs.h>

#include <memory>
#include <thread>
#include <vector>

class BLooper;
class BLooperPort;

class BHandler {
public:
	explicit BHandler(const char* name = nullptr);
	virtual ~BHandler();
	virtual void MessageReceived(BMessage* message);
	BLooper* Looper() const { return fLooper; }
	const char* Name() const { return fName.String(); }

private:
	friend class BLooper;
	BString fName;
	BLooper* fLooper = nullptr;
};

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr);
	~BLooper() override;

	// Starts the looper's thread; messages sent before are kept and handled then.
	thread_id Run();
	// Stops the thread after the messages already queued and deletes the looper.
	void Quit();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	status_t PostMessage(BMessage* message, BHandler* handler = nullptr);
	status_t PostMessage(uint32 command);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	bool IsRunning() const { return fThread.joinable(); }

private:
	friend class BMessenger;
	void Loop();

	std::shared_ptr<BLooperPort> fPort;
	std::vector<BHandler*> fHandlers;
	std::thread fThread;
	bool fDeleteOnQuit = false;
};

#endif
