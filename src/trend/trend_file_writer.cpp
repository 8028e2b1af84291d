#include "trend_file_writer.h"

#include "file_header.h"
#include "text_file.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <unistd.h>

namespace zrv {

const std::array<LongTermFrequency, 15>& LongTermFrequencies()
{
    static const std::array<LongTermFrequency, 15> table{{
        {0, 0, QStringLiteral("The buffer is full")},
        {5, 0, QStringLiteral("5 minutes has elapsed")},
        {10, 0, QStringLiteral("10 minutes has elapsed")},
        {20, 0, QStringLiteral("20 minutes has elapsed")},
        {30, 0, QStringLiteral("30 minutes has elapsed")},
        {40, 0, QStringLiteral("40 minutes has elapsed")},
        {50, 0, QStringLiteral("50 minutes has elapsed")},
        {0, 1, QStringLiteral("1 hour has elapsed")},
        {0, 2, QStringLiteral("2 hours has elapsed")},
        {0, 3, QStringLiteral("3 hours has elapsed")},
        {0, 4, QStringLiteral("4 hours has elapsed")},
        {0, 5, QStringLiteral("5 hours has elapsed")},
        {0, 10, QStringLiteral("10 hours has elapsed")},
        {0, 24, QStringLiteral("24 hours has elapsed")},
        {0, 0, QStringLiteral("Signal is triggered")},
    }};
    return table;
}

qint64 LongTermIntervalMs(int index)
{
    if (index < 0 || index >= static_cast<int>(LongTermFrequencies().size()))
        return 0;
    const LongTermFrequency& f = LongTermFrequencies()[static_cast<std::size_t>(index)];
    if (f.hours == 24)
        return 24LL * 3600 * 1000 - 1;
    return (static_cast<qint64>(f.hours) * 60 + f.minutes) * 60 * 1000;
}

TrendFileWriter::TrendFileWriter(TrendClock clock) : m_clock(std::move(clock)) {}

TrendFileWriter::~TrendFileWriter()
{
    CloseTrendFile();
}

QDateTime TrendFileWriter::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void TrendFileWriter::setLongTerm(bool on, const QString& baseName, int frequencyIndex)
{
    m_longTerm = on;
    m_baseName = baseName;
    m_frequencyIndex = frequencyIndex;
    m_intervalMs = on ? LongTermIntervalMs(frequencyIndex) : 0;
}

namespace {

// The path without the extension of its file name.
QString withoutExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.left(dot) : path;
}

} // namespace

QString TrendFileWriter::LongTermFileName(const QString& baseName, const QDateTime& at)
{
    return withoutExtension(baseName) + u'.' + at.toString(QStringLiteral("yyyy_MM_dd__hh_mm_ss")) + u'.' +
           kTrendExtension;
}

QString TrendFileWriter::LongTermFileName() const
{
    return LongTermFileName(m_baseName, now());
}

QString TrendFileWriter::freeLongTermName(const QString& wanted) const
{
    // Two files begun within one second (two trigger episodes) would share a name.
    if (!QFileInfo::exists(wanted))
        return wanted;
    const QString stem = withoutExtension(wanted);
    for (int n = 2; n < 1000; ++n) {
        const QString candidate = stem + u'_' + QString::number(n) + u'.' + kTrendExtension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

bool TrendFileWriter::lockedByOther(const QString& path)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

bool TrendFileWriter::BeginTrendFile(const QString& wantedPath, const TrendFileSetup& setup, QString* error)
{
    auto fail = [&](const QString& why) {
        m_error = why;
        if (error)
            *error = why;
        return false;
    };
    QString path = wantedPath;
    std::unique_ptr<QLockFile> lock;
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (m_longTerm) {
        path = freeLongTermName(wantedPath);
        if (path.isEmpty())
            return fail(QStringLiteral("No free file name for %1").arg(wantedPath));
        mode |= QIODevice::NewOnly;
    } else {
        // Our own lock stays with us when the same recording file is begun again.
        if (m_lock && m_path == path) {
            lock = std::move(m_lock);
        } else {
            lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
            lock->setStaleLockTime(0); // a lock lives as long as its program; a dead one is stale
            if (!lock->tryLock(0))
                return fail(QStringLiteral("The recording file is in use by another program."));
        }
        mode |= QIODevice::Truncate;
    }

    CloseTrendFile();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(mode))
        return fail(file->errorString());

    QStringList lines;
    QStringList info{QString()};
    for (int k = 0; k < kTrendChannels; ++k) {
        // An unused channel carries the selector's "NOT USED", which readers of these files expect.
        const QString& text = setup.selectorTexts[static_cast<std::size_t>(k)];
        info << QStringLiteral("Signal %1 : ").arg(k + 1) + (text.isEmpty() ? kTrendNotUsedTitle : text);
    }
    const QString date = setup.dateText.isEmpty() ? headerDateText(now().date()) : setup.dateText;
    lines << FileHeaderLines(setup.modelName, setup.flashNumber, date, info);
    std::array<QString, kTrendChannels> ids = setup.saveIds;
    for (QString& id : ids)
        if (id.isEmpty())
            id = QStringLiteral("NotUsd");
    lines << QString() << kSectionTrendSignals << QString() << TrendSignalLine(ids) << QString();
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += encodeText(l, TextEncoding::Windows1252) + "\r\n";

    m_file = std::move(file);
    if (!writeBytes(bytes)) {
        const QString why = m_file->errorString();
        m_file->close();
        m_file.reset();
        return fail(why);
    }
    m_lock = std::move(lock);
    m_setup = setup;
    m_path = path;
    m_recordCount = 0;
    m_fileTime = now();
    m_filesBegun << path;
    return true;
}

bool TrendFileWriter::writeBytes(const QByteArray& bytes)
{
    if (!m_file)
        return false;
    if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
        m_error = m_file->errorString();
        return false;
    }
    // Flushed records survive a killed program; a power cut needs them on the disk, which is
    // asked for at most once a second to keep the disk quiet at high rates.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms - m_lastSyncMs >= 1000) {
        ::fdatasync(m_file->handle());
        m_lastSyncMs = ms;
    }
    return true;
}

TrendFileWriter::WriteResult TrendFileWriter::WriteTrendRecord(const TrendValues& values, TrendTriggerFlags& trigger,
                                                               const TrendScaling& scaling)
{
    if (!m_file)
        return WriteResult::WriteError;
    // A new trigger episode begins its own file with its first record: a file per episode holds
    // that episode and nothing of the next one. A file without a record yet (the first, when the
    // trigger did not hold at the start) takes the episode itself.
    const bool triggeredNow = trigger.now && m_longTerm && m_frequencyIndex == kLongTermTriggered;
    if (triggeredNow && !trigger.before) {
        trigger.before = true;
        if (m_recordCount > 0) {
            const TrendFileSetup setup = m_setup;
            CloseTrendFile();
            if (!BeginTrendFile(LongTermFileName(), setup))
                return WriteResult::NewFileFailed;
        }
    }
    QByteArray bytes;
    if (m_recordCount == 0)
        for (const QString& l : TrendScalingLines(scaling.minima, scaling.maxima, scaling.units))
            bytes += encodeText(l, TextEncoding::Windows1252) + "\r\n";

    const qint64 interval = m_longTerm ? m_intervalMs : 0;

    bool newFileDue = false;
    if (m_recordCount >= kTrendMaxRecords) {
        // Only an ordinary recording gets here: long-term files are cut at their 50,000th record.
        return WriteResult::Full;
    }
    ++m_recordCount;
    const QDateTime at = now();
    if (m_longTerm && m_recordCount >= kTrendMaxRecords)
        newFileDue = true; // playback reads 50,000 lines of a file: not one more
    else if (interval != 0 && m_fileTime.msecsTo(at) >= interval)
        newFileDue = true;

    bytes += TrendDataLine(values, at.time()).toLatin1() + "\r\n";
    if (!writeBytes(bytes)) {
        --m_recordCount;
        return WriteResult::WriteError;
    }

    if (newFileDue) {
        const TrendFileSetup setup = m_setup;
        CloseTrendFile();
        if (!BeginTrendFile(LongTermFileName(), setup))
            return WriteResult::NewFileFailed;
    }
    return WriteResult::Written;
}

void TrendFileWriter::CloseTrendFile()
{
    if (m_file) {
        m_file->flush();
        ::fdatasync(m_file->handle());
        m_file->close();
        m_file.reset();
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

} // namespace zrv
