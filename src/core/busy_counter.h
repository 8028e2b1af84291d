#pragma once
// Process-wide count of long commands and modal device dialogs; the heartbeat skips while raised.
#include <atomic>

namespace zrv {

class BusyCounter {
public:
    static void raise() { s_count.fetch_add(1, std::memory_order_acq_rel); }
    static void lower() { s_count.fetch_sub(1, std::memory_order_acq_rel); }
    static bool busy() { return s_count.load(std::memory_order_acquire) > 0; }
    static int value() { return s_count.load(std::memory_order_acquire); }

private:
    static inline std::atomic<int> s_count{0};
};

// Raises the counter for the lifetime of a scope, so an early return or an exception lowers it.
class BusyScope {
public:
    BusyScope() { BusyCounter::raise(); }
    ~BusyScope() { BusyCounter::lower(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace zrv
