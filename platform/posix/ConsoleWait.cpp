/*
 * Blocks until stdin ends or fails, or until SIGINT or SIGTERM arrives: the handler writes a byte
 * to a pipe made on the first call, and poll waits on stdin and that pipe together.
 */
#include "platform/ConsoleWait.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace platform {
namespace {

int signalPipe[2] = { -1, -1 };

void OnStopSignal(int) {
    // errno is saved and restored so the code the signal interrupted does not see the handler's
    // write change it.
    int saved = errno;
    char byte = 1;
    ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

}  // namespace

void WaitForStdinCloseOrSignal() {
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    pollfd fds[2] = { { STDIN_FILENO, POLLIN, 0 }, { signalPipe[0], POLLIN, 0 } };
    char buffer[4096];
    while (true) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The pipe is checked before stdin, so a signal wins over pending input.
        if (fds[1].revents) return;
        if (fds[0].revents) {
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
        }
    }
}

}  // namespace platform
