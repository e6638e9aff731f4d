#include "Background.h"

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
	if (message->what != MSG_PROGRESS) {
		BLooper::MessageReceived(message);
		return;
	}
	// Each message counts its "delta", names its member in "text", and may say what went
	// wrong with it in "error".
	float delta = 0;
	const char* text = nullptr;
	const char* error = nullptr;
	bool hasDelta = message->FindFloat("delta", &delta) == B_OK;
	bool hasText = message->FindString("text", &text) == B_OK && text != nullptr;
	bool hasError = message->FindString("error", &error) == B_OK && error != nullptr
		&& *error != '\0';
	{
		std::lock_guard<std::mutex> lock(fLock);
		fState.messages++;
		fState.done += hasDelta ? delta : 0;
		if (hasText)
			fState.current = text;
		if (hasError)
			fState.errors.push_back(fState.current + ": " + error);
		if (fObserver)
			fObserver(fState);
	}
	BMessage reply(MSG_PROGRESS_REPLY);
	message->SendReply(&reply);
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
