/*
 * Test base that connects a TVexModbus to a FakeLine through a FakePort factory and to a
 * FakeClock, so every wait advances virtual time instead of real time. SetUp counts each
 * event-pump call, records its time and runs onPump if one is set. It also records every error
 * event and answers it from the answers queue. Tests script replies on line, call open(), drive
 * client, then inspect errors, pumps and line.
 */
#pragma once
// A TVexModbus on a scripted line and a virtual clock, with the error event recorded and
// answered from a script.
#include "fake_transport.h"
#include "vex_modbus.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace zrv::test {

// One recorded error event; atMs is the virtual time at which it was raised.
struct ErrorEventCall {
    TVexModbus_CheckResponseError error;
    QString description;
    bool allowIgnore;
    qint64 atMs;
};

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.setWaitClock(&clock);
        client.setEventPump([this] {
            ++pumps;
            pumpTimes.push_back(clock.now);
            if (onPump)
                onPump();
        });
        // Each Open builds a new FakePort on the same line, so the line's scripts and counters
        // carry over across reopens.
        client.setTransportFactory([this](const TVexModbus_Settings&) { return std::make_unique<FakePort>(line); });
        client.setErrorEvent([this](TVexModbus_CheckResponseError e, const QString& d, bool allowIgnore,
                                    TVexModbus_ErrorEventAction& action) {
            errors.push_back({e, d, allowIgnore, clock.now});
            // The event must arrive with the action set to meaAbort; when answers is empty, the
            // action stays that way.
            EXPECT_EQ(action, meaAbort);
            if (!answers.empty()) {
                action = answers.front();
                answers.pop_front();
            }
        });
    }

    static TVexModbus_Settings settingsFor(TVexModbus_Medium medium)
    {
        TVexModbus_Settings s;
        s.Clear();
        s.Medium = medium;
        return s;
    }
    void open(TVexModbus_Medium medium) { ASSERT_TRUE(client.Open(settingsFor(medium))); }
    void open(const TVexModbus_Settings& s) { ASSERT_TRUE(client.Open(s)); }

    FakeClock clock;
    // Declared after clock because it keeps a reference to clock from construction, so the member
    // order matters.
    FakeLine line{clock};
    TVexModbus client;
    std::vector<ErrorEventCall> errors;
    std::deque<TVexModbus_ErrorEventAction> answers;
    std::function<void()> onPump;
    int pumps = 0;
    std::vector<qint64> pumpTimes;
};

} // namespace zrv::test
