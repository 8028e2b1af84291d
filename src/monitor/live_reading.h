#pragma once
// Live reading of a starter's signals, shared by the monitor panel, the trend recorder and the
// status view: the poll entries of the meters, the rating bases the signal limits are scaled
// against (one scaling slot per meter), the block reads of a node, and the value a meter shows.
// No widgets: the screens and zrv-cli drive the same code.
#include "fixed.h"
#include "modbus_types.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace zrv {

class ModbusLink;
class Project;
class SignalTable;

inline constexpr int kMeterCount = 4;

// One meter's share of a polling round.
struct PollEntry {
    std::uint8_t NodeAddress = 0; // 0: none
    bool Active = false;          // has a node and a signal that is not of the "not used" class
    int SignalRow = 0;            // SignalTable row, 1-based; 0: no signal
    int NodeSlot = 0;             // first active meter (1-based) on the same node; reads are shared through it
    int BlockMask = 0;            // bits 1..7: blocks of every meter sharing this node slot (on the slot's entry)
    fixed_t Value = 0;            // the last value read for this entry, from its own node's read
    bool HasValue = false;        // Value came from a read of this run (an inactive entry never has one)
};
using PollEntries = std::array<PollEntry, kMeterCount>;

// Builds the entries of meters 1..4 from their node addresses and signal rows, with the node
// slots and the block masks of the nodes.
PollEntries BuildPollEntries(const SignalTable& table, const std::array<std::uint8_t, kMeterCount>& nodes,
                             const std::array<int, kMeterCount>& signalRows);
// The same rules for any number of entries (the trend recorder polls six); built for 4 and 6.
template <std::size_t N>
std::array<PollEntry, N> BuildPollEntriesOf(const SignalTable& table, const std::array<std::uint8_t, N>& nodes,
                                            const std::array<int, N>& signalRows);
// True when the row exists and its class is not the "not used" class.
bool SignalRowUsed(const SignalTable& table, int row);
// A signal by the names zrv-cli and the gateway take: its title ("Phase A Current (IphaseA)"),
// the title without its bracket ("Phase A Current") or its file identifier ("PhsACur"), without
// regard to case. List-valued signals ("Relay #1") only when lists are allowed. 0 when none.
int FindSignalRow(const SignalTable& table, const QString& name, bool listsAllowed);

// Slot back to the model's ratings: no analogue inputs, CT ratio 40, the FLA parameter's upper
// limit, the model's rated frequency and voltage, 240 degrees; Max_Rpm keeps its value.
void ResetRatingBasis(Project& project, int slot);
// Reads line frequency, line voltage, motor FLA and motor RPM from the node (stopping at the
// first failure) into the slot; a single link copies the slot into every later slot. True when
// all four were read.
bool LoadRatingBasis(Project& project, ModbusLink& link, std::uint8_t node, int slot, bool singleNode,
                     const CancelFlag* cancel = nullptr);
// One request per block of the mask (bits 1..7, ascending) into the signal table. Fails at the
// first failed request or at a block with a missing or unused row; later blocks are not read.
bool ReadNodeBlocks(SignalTable& table, ModbusLink& link, std::uint8_t node, int blockMask,
                    const CancelFlag* cancel = nullptr);

// The full scale a meter shows for a signal maximum: whole tens upward (58.5 -> 60, 100 -> 100);
// 0 gives 10.
double RoundMeterMaximum(double maximum);

// What a meter shows for a signal row and a value.
struct MeterValue {
    bool hasValue = false;
    fixed_t value = 0;
    double minimum = 0.0;
    double maximum = 100.0;
    int decimals = 0;
    QString text;  // with decimals and thousands separators; "-" without a value
    QString units;
    double number() const { return static_cast<double>(value) / kFixedOne; }
};
// Limits, decimals and units of the row in the current scaling slot, with the given value.
MeterValue ComputeMeterValue(SignalTable& table, int row, fixed_t value, bool demo);
// The same without a value ("-").
MeterValue NoMeterValue(SignalTable& table, int row);

// Views polling the link now (monitor running, trend recording, status polling); the heartbeat
// stays off the link while any does.
class ViewPolling {
public:
    static bool active() { return s_count.load(std::memory_order_acquire) > 0; }

private:
    friend class ViewPollingScope;
    static inline std::atomic<int> s_count{0};
};
class ViewPollingScope {
public:
    ViewPollingScope() { ViewPolling::s_count.fetch_add(1, std::memory_order_acq_rel); }
    ~ViewPollingScope() { ViewPolling::s_count.fetch_sub(1, std::memory_order_acq_rel); }
    ViewPollingScope(const ViewPollingScope&) = delete;
    ViewPollingScope& operator=(const ViewPollingScope&) = delete;
};

} // namespace zrv
