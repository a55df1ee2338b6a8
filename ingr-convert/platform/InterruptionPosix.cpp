// Interruptions on POSIX systems. SIGINT, SIGTERM and SIGHUP are blocked in every thread
// (the workers inherit the mask of the thread that starts them) and taken by one thread of
// their own with sigwait, so the clean-up runs as ordinary code, not in a signal handler:
// it takes the record's lock, removes every unfinished file, then ends the process by the
// same signal, its default action restored, so that a shell reports 128 + the signal
// (130, 143, 129) and a script that runs the tool sees it interrupted. A signal that was
// ignored when the tool started (nohup, a background job) stays ignored.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "../UnfinishedFiles.h"

namespace ingrconvert {

namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};

void Say(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

[[noreturn]] void EndBy(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: the default action of these signals ends the process
}

void WaitForInterruption(sigset_t waited) {
    int signal = 0;
    while (sigwait(&waited, &signal) != 0) {
    }
    const std::size_t removed = UnfinishedFiles::RemoveAllAndHold();
    Say(removed > 0 ? "\ningr-convert: interrupted; unfinished outputs removed\n"
                    : "\ningr-convert: interrupted\n");
    EndBy(signal);
}

}  // namespace

void HandleInterruptions() {
    sigset_t waited;
    sigemptyset(&waited);
    for (const int signal : handledSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&waited, signal);
    }
    if (pthread_sigmask(SIG_BLOCK, &waited, nullptr) != 0) return;
    try {
        std::thread(WaitForInterruption, waited).detach();
    } catch (...) {
        // No thread to take them: the signals end the run as they would have, unhandled.
        pthread_sigmask(SIG_UNBLOCK, &waited, nullptr);
    }
}

}  // namespace ingrconvert
