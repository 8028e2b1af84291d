#include "interrupt.h"

#include <array>
#include <atomic>
#include <csignal>

namespace zrv::cli {

namespace {

// The handler may only store to lock-free atomics: nothing else is safe in a signal handler.
static_assert(CancelFlag::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<CancelFlag*>::is_always_lock_free);

CancelFlag g_interrupted{false};
std::atomic<int> g_signal{0};
std::array<std::atomic<CancelFlag*>, 4> g_watched{};

extern "C" void onInterrupt(int signo)
{
    g_signal.store(signo);
    g_interrupted.store(true);
    for (auto& w : g_watched)
        if (CancelFlag* f = w.load())
            f->store(true);
}

} // namespace

void installInterruptHandler()
{
    struct sigaction sa = {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // Back to the default after the first: a second Ctrl-C ends the program at once.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void watchCancelFlag(CancelFlag* flag)
{
    for (auto& w : g_watched) {
        CancelFlag* expected = nullptr;
        if (w.compare_exchange_strong(expected, flag))
            break;
    }
    if (g_interrupted.load())
        flag->store(true);
}

void unwatchCancelFlag(CancelFlag* flag)
{
    for (auto& w : g_watched) {
        CancelFlag* expected = flag;
        w.compare_exchange_strong(expected, nullptr);
    }
}

const CancelFlag* interruptFlag() { return &g_interrupted; }

int interruptSignal() { return g_signal.load(); }

QString interruptName()
{
    switch (g_signal.load()) {
    case SIGINT: return QStringLiteral("SIGINT (Ctrl-C)");
    case SIGTERM: return QStringLiteral("SIGTERM");
    default: return QStringLiteral("a signal");
    }
}

int interruptExitCode() { return 128 + g_signal.load(); }

} // namespace zrv::cli
