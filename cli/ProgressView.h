// Answers the add-ons' progress messages on a thread of its own (a looper), as the desktop host
// does, and shows them on standard error: a bar on a terminal, plain lines otherwise.
#ifndef _PROGRESS_VIEW_H
#define _PROGRESS_VIEW_H

#include <Looper.h>
#include <Messenger.h>

#include <mutex>
#include <string>

class ProgressView : public BLooper {
public:
	enum Mode { kQuiet, kLines, kBar };

	ProgressView();
	~ProgressView() override;

	// For one operation: the verb shown ("extracting"), members expected (0 if unknown).
	void Begin(const char* verb, int total, Mode mode);
	// Clears the bar; the counts stay readable.
	void End();
	BMessenger* Messenger() { return &fMessenger; }
	int Done() const;

	void MessageReceived(BMessage* message) override;

	// kBar on a terminal, kLines otherwise, kQuiet when asked.
	static Mode ModeFor(bool noProgress);

private:
	void Draw(bool force);

	BMessenger fMessenger;
	mutable std::mutex fLock;
	std::string fVerb;
	std::string fCurrent;
	Mode fMode = kQuiet;
	int fTotal = 0;
	float fDone = 0;
	int fMessages = 0;
	double fStart = 0;
	double fLastDraw = 0;
	bool fDrawn = false;
};

#endif
