/*
 * Runs one job at a time on a thread of its own and hands the result back through the Qt event
 * queue, while a looper thread sums up the job's progress messages and answers them. Start, the
 * queued completion and Wait share fBusy and fThread; the relay's state is read and written under
 * fLock.
 */
#include "Background.h"

#include "ProgressFields.h"

#include <ArchiverAddon.h>

#include <QMetaObject>

ProgressRelay::ProgressRelay()
	: BLooper("progress")
{
	fMessenger = BMessenger(this);
	Run();
}

void ProgressRelay::Reset()
{
	std::lock_guard<std::mutex> lock(fLock);
	fState = State();
}

ProgressRelay::State ProgressRelay::Current() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fState;
}

void ProgressRelay::SetObserver(std::function<void(const State&)> observer)
{
	std::lock_guard<std::mutex> lock(fLock);
	fObserver = std::move(observer);
}

void ProgressRelay::MessageReceived(BMessage* message)
{
	ProgressFields fields;
	if (!ReadProgressFields(message, fields)) {
		BLooper::MessageReceived(message);
		return;
	}
	{
		std::lock_guard<std::mutex> lock(fLock);
		fState.messages++;
		fState.done += fields.delta;
		if (fields.text != nullptr)
			fState.current = fields.text;
		if (fields.error != nullptr)
			fState.errors.push_back(fState.current + ": " + fields.error);
		// Runs with fLock held, so an observer that calls Current, Reset or SetObserver would
		// deadlock.
		if (fObserver)
			fObserver(fState);
	}
	AnswerProgress(message);
}

Worker::Worker(BMessenger* progress, QObject* parent)
	: QObject(parent),
	  fProgress(progress)
{
}

Worker::~Worker()
{
	Cancel();
	Wait();
}

bool Worker::Start(Job job, std::function<void(status_t)> done)
{
	if (fBusy)
		return false;
	if (fThread.joinable())
		fThread.join();
	fBusy = true;
	fCancel = false;
	fDropDone = false;
	emit started();
	fThread = std::thread([this, job = std::move(job), done = std::move(done)]() {
		status_t result = job(fProgress, &fCancel);
		QMetaObject::invokeMethod(this, [this, done, result]() {
			if (fThread.joinable())
				fThread.join();
			// Cleared before done runs, so that done itself can Start the next job.
			fBusy = false;
			if (!fDropDone)
				done(result);
			emit finished(result);
		}, Qt::QueuedConnection);
	});
	return true;
}

void Worker::Wait()
{
	fDropDone = true;
	if (fThread.joinable())
		fThread.join();
	fBusy = false;
}
