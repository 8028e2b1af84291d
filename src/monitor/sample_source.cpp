#include "sample_source.h"

#include "project.h"
#include "serial_setup.h"
#include "signal_table.h"
#include "transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace zrv {

bool LiveSampleSource::prepare(const PollEntries& entries, const CancelFlag* cancel)
{
    const bool single = !m_link.IsMultiDrop();
    for (int i = 0; i < kMeterCount; ++i) {
        if (!entries[i].Active)
            continue;
        if (!LoadRatingBasis(m_project, m_link.link(), entries[i].NodeAddress, i + 1, single, cancel))
            return false;
    }
    return true;
}

SampleSource::ReadResult LiveSampleSource::readNode(std::uint8_t node, int blockMask, const CancelFlag* cancel)
{
    if (ReadNodeBlocks(m_project.signalTable, m_link.link(), node, blockMask, cancel))
        return ReadResult::Read;
    // A stop during the request is not a lost link; a port or peer that went away is.
    if (!cancelled(cancel) && m_link.CheckLinkLost())
        return ReadResult::LinkLost;
    return m_link.Online() ? ReadResult::Failed : ReadResult::LinkLost;
}

fixed_t LiveSampleSource::value(int row) { return m_project.signalTable.SignalValue(row, false); }

void LiveSampleSource::pace(const CancelFlag*)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

std::uint8_t LiveSampleSource::singleNode(int) const { return m_link.NodeAddress(); }

bool DemoSampleSource::prepare(const PollEntries&, const CancelFlag*)
{
    // The demonstration scales every meter against the model's own ratings.
    for (int slot = 1; slot <= kScalingSlots; ++slot)
        ResetRatingBasis(m_project, slot);
    return true;
}

fixed_t DemoSampleSource::value(int row) { return m_project.signalTable.SignalValue(row, true); }

void DemoSampleSource::pace(const CancelFlag* cancel)
{
    if (m_clock) {
        m_clock->sleepMs(m_tickMs);
        return;
    }
    if (!QCoreApplication::instance()) {
        systemWaitClock().sleepMs(m_tickMs);
        return;
    }
    // Sleeps in the event loop (no spinning) and wakes early for a stop.
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (elapsed.elapsed() >= m_tickMs || cancelled(cancel))
            loop.quit();
    });
    check.start();
    loop.exec();
}

} // namespace zrv
