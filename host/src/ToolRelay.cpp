// The relay of a tool run: one thread that passes the tool's output on to the caller as it
// comes and feeds the tool its standard input, so that no stream can block the tool.
#include "ToolRelay.h"

#include "Descriptors.h"
#include "ToolProcess.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace {

const size_t kChunk = 64 * 1024;
// The pause after a small piece of output, so that line-by-line writes are passed on in batches.
const int kGatherMilliseconds = 2;

}	// namespace

size_t StreamRelay::Fill()
{
	char buffer[kChunk];
	size_t total = 0;
	// Bounded per round so that the other stream gets its turn.
	for (int round = 0; round < 16; round++) {
		ssize_t got = read(source, buffer, sizeof(buffer));
		if (got > 0) {
			if (sink >= 0)
				pending.append(buffer, got);
			total += got;
			continue;
		}
		if (got < 0 && errno == EINTR)
			continue;
		if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
			close_fd(source);
		return total;
	}
	return total;
}

void StreamRelay::Flush()
{
	while (sink >= 0 && offset < pending.size()) {
		ssize_t put = write(sink, pending.data() + offset, pending.size() - offset);
		if (put > 0) {
			offset += put;
			continue;
		}
		if (put < 0 && errno == EINTR)
			continue;
		if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			break;
		// EPIPE: the caller stopped reading.
		close_fd(sink);
		pending.clear();
		offset = 0;
	}
	if (offset == pending.size()) {
		pending.clear();
		offset = 0;
		if (source < 0)
			close_fd(sink);
	} else if (offset > 16 * kChunk && offset > pending.size() / 2) {
		pending.erase(0, offset);	// drop what the caller has read
		offset = 0;
	}
}

void ToolProcess::FeedInput()
{
	while (fInputSink >= 0 && fInputOffset < fInput.size()) {
		ssize_t put = write(fInputSink, fInput.data() + fInputOffset,
			fInput.size() - fInputOffset);
		if (put > 0)
			fInputOffset += put;
		else if (put < 0 && errno == EINTR)
			continue;
		else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return;
		else
			break;
	}
	close_fd(fInputSink);
	explicit_bzero(&fInput[0], fInput.size());
}

// Waits a moment for more output to gather, but no longer than the tool keeps its streams
// open: a tool that printed a line and ended is passed on at once. Asked for no event, poll
// still reports a stream whose writers are all gone.
void ToolProcess::Gather(StreamRelay* const* relays)
{
	pollfd fds[3];
	int count = 0;
	fds[count++] = {fWake[0], POLLIN, 0};
	for (int i = 0; i < 2; i++)
		if (relays[i]->source >= 0)
			fds[count++] = {relays[i]->source, 0, 0};
	while (poll(fds, count, kGatherMilliseconds) < 0 && errno == EINTR) {
	}
}

void ToolProcess::Relay()
{
	// A closed reader must not kill the host: take SIGPIPE as EPIPE in this thread.
	sigset_t pipeSignal;
	sigemptyset(&pipeSignal);
	sigaddset(&pipeSignal, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

	StreamRelay* relays[] = {&fOut, &fErr};
	for (;;) {
		bool exited;
		{
			std::lock_guard<std::mutex> lock(fLock);
			exited = fExited;
		}
		if (exited && fOut.Done() && fErr.Done() && fInputSink < 0)
			break;

		pollfd fds[6];
		int count = 0;
		fds[count++] = {fWake[0], POLLIN, 0};
		for (StreamRelay* relay : relays) {
			if (relay->source >= 0)
				fds[count++] = {relay->source, POLLIN, 0};
			if (relay->sink >= 0 && relay->offset < relay->pending.size())
				fds[count++] = {relay->sink, POLLOUT, 0};
		}
		if (fInputSink >= 0)
			fds[count++] = {fInputSink, POLLOUT, 0};
		if (poll(fds, count, -1) < 0 && errno != EINTR)
			break;

		if (fds[0].revents & POLLIN) {
			char drain[64];
			while (read(fWake[0], drain, sizeof(drain)) > 0) {
			}
		}
		size_t arrived = 0;
		bool writing = false;
		for (StreamRelay* relay : relays) {
			if (relay->source >= 0)
				arrived += relay->Fill();
			relay->Flush();
			writing = writing || relay->source >= 0;
		}
		if (fInputSink >= 0)
			FeedInput();
		// A tool that flushes every line (GNU tar's listing does) would otherwise wake
		// this thread, and the reader behind it, once a line: let a little gather first.
		if (writing && arrived > 0 && arrived < kChunk)
			Gather(relays);
	}

	close_fd(fOut.sink);
	close_fd(fErr.sink);
	{
		std::lock_guard<std::mutex> lock(fLock);
		fFinished = true;
		fChanged.notify_all();
	}
	unregister_thread(fId, fExitValue);
}
