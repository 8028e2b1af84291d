/*
 * Declares the main window, which holds a Project reference and shows its link, model and firmware
 * texts in three status-bar labels.
 */
#pragma once
#include "project.h"

#include <QLabel>
#include <QMainWindow>

namespace zrv {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(Project& project, QWidget* parent = nullptr);
    void StatusBarRefresh();

private:
    Project& m_project;
    QLabel* m_linkPanel = nullptr;
    QLabel* m_modelPanel = nullptr;
    QLabel* m_firmwarePanel = nullptr;
};

} // namespace zrv
