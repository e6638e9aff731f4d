// Running the add-on's operations off the window's thread: one operation at a time, each with
// the cancel flag the add-on polls, and the progress messages the add-on sends answered on a
// looper thread of their own.
#ifndef _BACKGROUND_H
#define _BACKGROUND_H

#include <Looper.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers every MSG_PROGRESS at once, so that a tool never waits for the window to paint, and
// keeps what they said for the window to show when it next looks.
class ProgressRelay : public BLooper {
public:
	ProgressRelay();

	struct State {
		double done = 0;			// the sum of the "delta" fields
		int messages = 0;
		std::string current;		// the last "text": the member's name
		std::vector<std::string> errors;	// "text: error" of messages with an "error"
	};

	BMessenger* Messenger() { return &fMessenger; }
	void Reset();
	State Current() const;
	// Called on the looper's thread with each progress message, before it is answered.
	void SetObserver(std::function<void(const State&)> observer);

	void MessageReceived(BMessage* message) override;

private:
	BMessenger fMessenger;
	mutable std::mutex fLock;
	State fState;
	std::function<void(const State&)> fObserver;
};

class Worker : public QObject {
	Q_OBJECT
public:
	typedef std::function<status_t(BMessenger* progress, volatile bool* cancel)> Job;

	explicit Worker(BMessenger* progress, QObject* parent = nullptr);
	~Worker() override;

	// Runs job on a thread of its own; done is called on the window's thread with its result.
	// False, and nothing started, while another job runs.
	bool Start(Job job, std::function<void(status_t)> done);
	bool Busy() const { return fBusy; }
	// Asks the running job to stop at the tool's next output line.
	void Cancel() { fCancel = true; }
	bool Cancelling() const { return fBusy && fCancel; }
	// Waits for the running job to end, without calling its done.
	void Wait();

signals:
	void started();
	void finished(int result);

private:
	BMessenger* fProgress;
	std::thread fThread;
	bool fBusy = false;
	volatile bool fCancel = false;
	std::atomic<bool> fDropDone{false};
};

#endif
