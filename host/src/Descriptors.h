// Descriptor helpers of the tool launcher. Private to the host side.
#ifndef _DESCRIPTORS_H
#define _DESCRIPTORS_H

#include <stddef.h>

#pragma GCC visibility push(hidden)

// Closes fd if it is open and marks it closed (-1).
void close_fd(int& fd);
// A close-on-exec pipe.
bool make_pipe(int fds[2]);
void set_nonblocking(int fd);
// A write to a pipe whose reader may be gone (a child killed before it was resumed, when the
// host leaves): EPIPE then, without the SIGPIPE that would end a host that does not ignore it.
void write_without_sigpipe(int fd, const void* data, size_t size);

#pragma GCC visibility pop

#endif
