/*
 * Handles long-term trending's start mode, its automatic start and stop dates, and the base file
 * name of the series. An editor left at its minimum date stands for no date: editedDate turns that
 * into an invalid QDateTime, and showLongTermDates turns an invalid date back into the minimum.
 * Each handler updates m_longTermDates, lets a LongTerm function adjust the pair, then redraws the
 * editors through showLongTermDates.
 */
#include "trend_recorder_window.h"
#include "trend_recorder_parts.h"

#include "led_lamp.h"
#include "network_nodes.h"
#include "number_format.h"
#include "send_mail.h"
#include "serial_setup.h"
#include "signal_table.h"
#include "strip_chart.h"
#include "ui_helpers.h"
#include "work_folder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>


// Long-term trending: the automatic start and stop dates and the base file name.
namespace zrv {

using namespace trendparts;

namespace {
QDateTime editedDate(const QDateTimeEdit* e)
{
    // A value at or below the editor's minimum means unset and yields an invalid QDateTime.
    return e->dateTime() <= e->minimumDateTime() ? QDateTime() : e->dateTime();
}
} // namespace

void TTrender::showLongTermDates()
{
    // Blocked so that writing the editors emits no change signals while the dates are shown.
    const QSignalBlocker b1(m_longTermStart), b2(m_longTermStop);
    m_longTermStart->setDateTime(m_longTermDates.start.isValid() ? m_longTermDates.start
                                                                 : m_longTermStart->minimumDateTime());
    m_longTermStop->setDateTime(m_longTermDates.stop.isValid() ? m_longTermDates.stop
                                                               : m_longTermStop->minimumDateTime());
    const auto mode = static_cast<LongTermStart>(m_longTermStartMode->currentIndex());
    // The controls are editable only when idle, meaning not running and not playback-only. The
    // start date also needs a mode other than Disabled, and the stop date needs
    // AutomaticStartAndStop.
    const bool idle = !running() && !m_playbackOnly;
    m_longTermStartMode->setEnabled(idle);
    m_longTermStart->setEnabled(idle && mode != LongTermStart::Disabled);
    m_longTermStop->setEnabled(idle && mode == LongTermStart::AutomaticStartAndStop);
}

void TTrender::LongTermStartModeChange(int item)
{
    // A cleared combo reports -1, which is taken as mode 0.
    LongTermModeChosen(m_longTermDates, static_cast<LongTermStart>(std::max(item, 0)), now());
    showLongTermDates();
}

void TTrender::LongTermStartEdited()
{
    m_longTermDates.start = editedDate(m_longTermStart);
    LongTermStartChanged(m_longTermDates);
    showLongTermDates();
}

void TTrender::LongTermStopEdited()
{
    m_longTermDates.stop = editedDate(m_longTermStop);
    LongTermStopChanged(m_longTermDates);
    showLongTermDates();
}

void TTrender::btnLongTermFileClick()
{
    FileDialogRequest request;
    request.caption = trendmsg::SelectBaseFileName;
    request.filter = kTrendFilter;
    request.fileName = !m_project.state.ProjectFileName.isEmpty() ? m_project.state.ProjectFileName
                       : !m_project.state.ProjectName.isEmpty()   ? m_project.state.ProjectName
                                                                  : kTrendDefaultName;
    QString chosen = m_prompter.saveFileName(request);
    if (chosen.isEmpty())
        return;
    // Every extension goes; the files of the series get their times and ".ZRVO".
    QFileInfo info(chosen);
    QString base = info.fileName();
    // For example, log.v2.txt loses .txt and then .v2 to leave log. A name that starts with a dot
    // is left whole.
    while (base.contains(u'.') && !base.startsWith(u'.'))
        base = base.left(base.lastIndexOf(u'.'));
    // For example, a pick of log.v2.txt ends as log.ZRVO in the same folder.
    chosen = info.dir().filePath(base) + QStringLiteral(".ZRVO");
    m_settings.longTermFile = chosen;
    m_longTermFileValue->setText(chosen);
}

} // namespace zrv
