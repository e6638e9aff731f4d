#include "ProgressView.h"

#include "ArchiverAddon.h"
#include "Printable.h"
#include "ProgressFields.h"

#include <stdio.h>
#include <algorithm>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

double Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec + now.tv_nsec / 1e9;
}

// Asked at every redraw, so that the bar follows a resized terminal.
int TerminalWidth()
{
	struct winsize size;
	if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
		return size.ws_col;
	return 80;
}

// What the bar line holds besides the name, in the forms tried from the fullest down until the
// name has room: on a narrow terminal the rate goes first, then the bar shrinks and goes.
struct BarLayout {
	int barWidth;
	bool speed;
};
const BarLayout kLayouts[] = {{20, true}, {20, false}, {10, false}, {0, false}};

// Columns the name should have before a fuller layout is given up.
const size_t kNameRoom = 12;

}	// namespace

ProgressView::ProgressView()
	: BLooper("progress")
{
	fMessenger = BMessenger(this);
	Run();
}

ProgressView::~ProgressView()
{
}

ProgressView::Mode ProgressView::ModeFor(bool noProgress)
{
	if (noProgress)
		return kQuiet;
	return isatty(STDERR_FILENO) ? kBar : kLines;
}

void ProgressView::Begin(const char* verb, int total, Mode mode)
{
	std::lock_guard<std::mutex> lock(fLock);
	fVerb = verb;
	fTotal = total;
	fMode = mode;
	fDone = 0;
	fMessages = 0;
	fCurrent.clear();
	fStart = Now();
	fLastDraw = 0;
	fDrawn = false;
}

void ProgressView::End()
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fMode == kBar && fDrawn) {
		fputs("\r\033[K", stderr);
		fflush(stderr);
	}
	fDrawn = false;
	fMode = kQuiet;
}

int ProgressView::Done() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return (int)(fDone + 0.5f);
}

void ProgressView::MessageReceived(BMessage* message)
{
	ProgressFields fields;
	if (!ReadProgressFields(message, fields)) {
		BLooper::MessageReceived(message);
		return;
	}
	{
		std::lock_guard<std::mutex> lock(fLock);
		fDone += fields.delta;
		fMessages++;
		if (fields.text != nullptr)
			fCurrent = Printable(fields.text);
		if (fMode != kQuiet && fields.error != nullptr) {
			if (fMode == kBar && fDrawn)
				fputs("\r\033[K", stderr);
			fprintf(stderr, "archive: %s: %s\n", fCurrent.c_str(),
				Printable(fields.error).c_str());
			fDrawn = false;
		}
		if (fMode == kLines && fields.text != nullptr) {
			if (fTotal > 0)
				fprintf(stderr, "%s %s (%d/%d)\n", fVerb.c_str(), fCurrent.c_str(),
					(int)(fDone + 0.5f), fTotal);
			else
				fprintf(stderr, "%s %s (%d)\n", fVerb.c_str(), fCurrent.c_str(),
					(int)(fDone + 0.5f));
			fflush(stderr);
		} else if (fMode == kBar)
			Draw(false);
	}
	AnswerProgress(message);
}

// Called with the lock held. At most ten redraws a second, so a fast tool is not slowed.
void ProgressView::Draw(bool force)
{
	double now = Now();
	if (!force && now - fLastDraw < 0.1)
		return;
	fLastDraw = now;
	int done = (int)(fDone + 0.5f);
	double elapsed = now - fStart;
	double rate = elapsed > 0.05 ? fDone / elapsed : 0;
	char counts[64];
	if (fTotal > 0)
		snprintf(counts, sizeof(counts), "%d/%d", done, fTotal);
	else
		snprintf(counts, sizeof(counts), "%d", done);
	char speed[32];
	snprintf(speed, sizeof(speed), "%.1f/s", rate);

	// The last column stays free: a line that fills it makes some terminals wrap, and each
	// redraw would then leave a line behind.
	size_t width = (size_t)std::max(TerminalWidth() - 1, 1);
	std::string head;
	for (const BarLayout& layout : kLayouts) {
		int barWidth = fTotal > 0 ? layout.barWidth : 0;
		std::string bar;
		if (barWidth > 0) {
			int filled = done >= fTotal ? barWidth : done * barWidth / fTotal;
			bar = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "] ";
		}
		head = fVerb + " " + bar + counts + " " + (layout.speed ? std::string(speed) + " " : "");
		if (ColumnsOf(head) + kNameRoom <= width)
			break;
	}
	size_t used = ColumnsOf(head);
	std::string line = used + 4 <= width ? head + FitColumns(fCurrent, width - used, true)
		: FitColumns(head, width);
	fprintf(stderr, "\r\033[K%s", line.c_str());
	fflush(stderr);
	fDrawn = true;
}
