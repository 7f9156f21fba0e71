#pragma once

// Opening a file below a directory without ever leaving it, for the file server's cache.
// Platform code only.

struct stat;

namespace platform {

// Opens `relative` below the directory `rootFd` names, following symbolic links only as long as
// they stay inside it, and only when it is a regular file: a link planted in the cache never
// reaches a file elsewhere, and a FIFO or device never stalls the caller. Fills `status` from the
// descriptor opened. -1 with errno set otherwise (ENOENT for anything that is no regular file
// inside). Any thread.
int OpenFileBeneath(int rootFd, const char* relative, struct stat* status);

// Tests: while set, files are opened as on a kernel without openat2, by the walk in user space.
void SetBeneathWalkForTesting(bool walk);

}  // namespace platform
