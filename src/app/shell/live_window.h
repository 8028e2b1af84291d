#pragma once
// The parts every window that watches a starter shares (the monitor panel, the trend recorder,
// the status window): the link, the main window's scan, network tree and help, the menu bar
// ("&File" for the window's commands, "&Network", "&Help"), the tool panel with its Help and
// Close at the right, the node lists filled from the scanned network, the start guard of a
// polling loop, and the report of the "Export / E-Mail" page with its preview, print, exports and
// mail.
//
// A live window derives from LiveWindow, builds its pages, and gives the report it prints
// (liveReport) and the names of that report (LiveReportTexts); its own commands call the shared
// steps. Its polling loop and its pages are its own.
#include "project.h"
#include "prompter.h"
#include "report_export.h"
#include "report_export_page.h"
#include "send_mail.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QHBoxLayout;
class QMenu;
class QMenuBar;
class QTabWidget;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zrv {

class TSerialSetup;
class TUserInformation2;

// The texts the monitor panel and the trend recorder say alike.
namespace livemsg {
inline const QString CommLost = QStringLiteral("Communication has been lost.");
inline const QString ScanQuestion = QStringLiteral("Network has not been scanned!, would you like to scan it now?");
inline const QString NoNetwork = QStringLiteral("No Network");
} // namespace livemsg

// The names the report goes out under: the file name of exports and mail attachments, and the
// texts of the mail status while the mail program opens and after.
struct LiveReportTexts {
    QString fileName;
    QString mailOpening;
    QString mailIdle;
};

class LiveWindow : public QDialog {
    Q_OBJECT
public:
    ~LiveWindow() override;

    // The main window's scan command, network tree and help.
    std::function<void()> scanNetwork;
    std::function<void()> showNetworkTree;
    std::function<void(const QString& topic)> showHelp;

    // Where exports start (tests point it at a folder of their own) and how mail goes out.
    void setExportFolder(const QString& folder) { m_exportFolder = folder; }
    void setMailSettings(const MailSettings& settings);
    MailSender& mailSender() { return *m_mail; }
    QLabel* mailStatus() const { return m_mailForm.status; }
    // The lines "Report Info" / "Trend Information" print instead of the project's information.
    QStringList& reportInformation() { return m_reportLines; }
    TUserInformation2* reportInfoDialog() const { return m_reportInfo; }

protected:
    LiveWindow(Project& project, TSerialSetup& link, Prompter& prompter, const QString& helpTopic,
               QWidget* parent);

    // ---- menus ----------------------------------------------------------------------------------
    // The menu bar of root: "&File" (returned, for the window's commands), a hidden "&Control"
    // when asked for, then "&Network" (Scan Network, Network Tree) and "&Help"; call it once the
    // File menu's place is due (the menus are added in this order).
    QMenu* buildMenus(QVBoxLayout* root, bool hiddenControlMenu);
    // Adds "&Network" and "&Help" after the window's own menus.
    void addNetworkAndHelpMenus();
    // Before the network windows open (a running loop stops), and after a scan (the node lists
    // are filled again).
    virtual void networkWindowOpening() {}
    virtual void networkScanned() {}
    // The Network menu's commands.
    void scanNetworkFromMenu();
    void showNetworkTreeFromMenu();
    void openHelp();
    QAction* scanMenu() const { return m_scanMenu; }
    QAction* treeMenu() const { return m_treeMenu; }

    // ---- tool panel -----------------------------------------------------------------------------
    // The panel under the menus ("ToolPanel"); the window adds its buttons to the returned row,
    // then closes it with endToolPanel (a stretch, "Help", "Close"). Its buttons are at least
    // buttonHeight high (0: their own height).
    QHBoxLayout* beginToolPanel(QVBoxLayout* root, int buttonHeight = 0);
    QPushButton* toolButton(const QString& caption, const QString& icon, const QString& name);
    void endToolPanel(QHBoxLayout* row, const std::function<void()>& close);

    // ---- network --------------------------------------------------------------------------------
    // Fills the node lists: noNetwork alone on a single link; on a multi-drop link one
    // "Node NNN" item per node the scan found, the link's node selected. An unscanned network is
    // offered for scanning first (scanQuestion, online only); declined or failed, the lists keep
    // noNetwork. The Network menu is enabled on a multi-drop link only.
    void fillNodeLists(const std::vector<QComboBox*>& lists, const QString& noNetwork, const QString& scanQuestion);
    // The menu's state without filling lists.
    void enableNetworkMenu(bool enabled);

    // ---- signals --------------------------------------------------------------------------------
    // The signal lists refilled from the project's signal table (recorder: the trend recorder's
    // choice of signals); how many signals were offered, and the index each list had before.
    struct SignalListsFill {
        int added = 0;
        std::vector<int> previous;
    };
    SignalListsFill refillSignalLists(const std::vector<QComboBox*>& lists, bool recorder);

    // ---- the start guard ------------------------------------------------------------------------
    // A polling loop starts on an online link (else offlineText as a box of kind) ...
    bool linkOnlineOrSay(MsgKind kind, const QString& offlineText);
    // ... and, on a multi-drop link, after a scan (else scanFirstText).
    bool networkScannedOrSay(const QString& scanFirstText);

    // ---- repaints while polling ------------------------------------------------------------------
    // Every new reading changes the texts of labels, and a label that changes its text asks the
    // layouts above it to look again; a tab widget answers that by repainting all its pages
    // several times a round. pages lays itself out again only when its size hints change (the
    // labels still repaint themselves).
    void relayoutOnlyWhenHintsChange(QWidget* pages);
    // The same one level down, for a label whose text follows the readings: returned is a box
    // holding `label` to put into the layout in its place, which asks the layouts above it for
    // room again only when the label's size hints change (with the label's size policy and limits
    // as they are when the box is made, and its hints, so it gets the room the label would get).
    static QWidget* steadyLabelBox(QLabel* label);

    // ---- the status line ------------------------------------------------------------------------
    // "ONLINE" or "OFFLINE".
    QString linkStateText() const;
    // " STATUS: ..." of the window's loop: the demonstration, polling, or off (online: with what
    // the start button would start, e.g. "monitor real-time").
    QString loopStateText(bool demo, bool polling, const QString& startHint) const;

    // ---- the report and the "Export / E-Mail" page ------------------------------------------------
    // The report as the window stands now, and its names.
    virtual report::Report liveReport() = 0;
    virtual LiveReportTexts liveReportTexts() const = 0;
    // Where mail attachments are written (the program's temporary folder).
    virtual QString mailFolder() const { return m_project.state.TempFolder; }
    // The page's setup as the monitor panel and the trend recorder have it: "&Preview" and
    // "&Print" of the report called reportTitle ("Monitor Report"), the information button
    // (infoCaption, "ReportInfo"), the exports, the mail form with its field names.
    ReportExportPageSetup reportPageSetup(const QString& reportTitle, const QString& infoCaption);
    // The page with the report buttons, the exports and the mail form.
    QWidget* buildExportMailPage(QWidget* parent, const ReportExportPageSetup& setup);
    const MailFormWidgets& mailForm() const { return m_mailForm; }
    void previewReport();
    void printReport();
    void exportReport(report::ReportFormat format);
    void mailReport();
    // The report's information lines, edited in the "Report Information" window.
    void editReportInformation();

    Project& m_project;
    TSerialSetup& m_link;
    Prompter& m_prompter;
    QString m_helpTopic;
    QString m_exportFolder;
    std::unique_ptr<MailSender> m_mail;
    QStringList m_reportLines;

private:
    QMenuBar* m_menus = nullptr;
    QAction* m_scanMenu = nullptr;
    QAction* m_treeMenu = nullptr;
    QWidget* m_toolPanel = nullptr;
    QHBoxLayout* m_toolPanelRow = nullptr;
    QScrollArea* m_toolPanelScroll = nullptr;
    int m_toolButtonHeight = 0;
    MailFormWidgets m_mailForm;
    TUserInformation2* m_reportInfo = nullptr;
};

} // namespace zrv
