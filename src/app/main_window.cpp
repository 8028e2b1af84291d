/*
 * Builds the main window: a large centred title and three status-bar labels for the link, the
 * model and the firmware. The labels' texts come from the Project, and StatusBarRefresh re-reads
 * them on each call, the first time from the constructor.
 */
#include "main_window.h"

#include <QStatusBar>
#include <QVBoxLayout>

namespace zrv {

TMainForm::TMainForm(Project& project, QWidget* parent) : QMainWindow(parent), m_project(project)
{
    setWindowTitle(kProgramTitle);
    auto* central = new QLabel(kProgramTitle, this);
    central->setAlignment(Qt::AlignCenter);
    QFont f = central->font();
    f.setPointSize(f.pointSize() * 2);
    central->setFont(f);
    setCentralWidget(central);
    m_linkPanel = new QLabel(this);
    m_modelPanel = new QLabel(this);
    m_firmwarePanel = new QLabel(this);
    for (QLabel* l : {m_linkPanel, m_modelPanel, m_firmwarePanel}) {
        // Each panel keeps at least 160 px, even while its text is empty.
        l->setMinimumWidth(160);
        statusBar()->addWidget(l);
    }
    StatusBarRefresh();
}

void TMainForm::StatusBarRefresh()
{
    m_linkPanel->setText(m_project.statusLinkText());
    m_modelPanel->setText(m_project.statusModelText());
    m_modelPanel->setToolTip(m_project.statusModelHint());
    m_firmwarePanel->setText(m_project.statusFirmwareText());
}

} // namespace zrv
