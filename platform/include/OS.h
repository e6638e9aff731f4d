// Threads as the add-ons see them: a tool run started suspended, resumed, waited for or killed.
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

#include <memory>

// What a registered thread must do. The pipe manager registers one per tool run.
class BThreadControl {
public:
	virtual ~BThreadControl() {}
	virtual status_t Resume() = 0;
	// Lets the thread run to its end; the exit value goes to *exitValue.
	virtual status_t Wait(status_t* exitValue) = 0;
	// Ends the thread and everything it started; returns when it is gone.
	virtual status_t Kill() = 0;
};

thread_id register_thread(std::shared_ptr<BThreadControl> control);
// The thread has ended: wait_for_thread still gives its exit value for a while (the most recent
// few hundred ended threads), resume_thread and kill_thread answer B_BAD_THREAD_ID.
void unregister_thread(thread_id thread, status_t exitValue = B_OK);

status_t resume_thread(thread_id thread);
status_t wait_for_thread(thread_id thread, status_t* exitValue);
status_t kill_thread(thread_id thread);

bigtime_t system_time();
status_t snooze(bigtime_t microseconds);

#endif
