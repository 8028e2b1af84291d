// The Parameters screen, the page editor and the configuration window in the real main window on
// the offscreen platform, driven with mouse and keys.
#include "window_test_support.h"
#include "config_dialog.h"
#include "main_window.h"
#include "overview_view.h"
#include "report_panel.h"
#include "report_test_support.h"
#include "page_editor_dialog.h"
#include "scripted_prompter.h"

#include "busy_counter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// Gives googletest a printer for QString, so a failed comparison shows the text in quotes
// (converted to UTF-8 by toStdString) instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// Each test gets a new project in its own temporary folder and the real main window, shown and
// sized to 1600x1000, with the parameter overview installed. The overview view is kept for the
// helpers below.
struct OverviewWindow : ::testing::Test {
    // Holds the program folder and recent.ini for this test; the folder and its files go away with
    // the fixture.
    QTemporaryDir dir;
    std::unique_ptr<Project> project;
    // Gives the scripted answers to the window's questions and records every message, which the
    // tests read back through messages and texts().
    ScriptedPrompter prompter;
    std::unique_ptr<TMainForm> window;
    // Owned by the window, so it is valid only while window is alive; it is set once in SetUp.
    OverviewView* view = nullptr;

    void SetUp() override
    {
        // An assertion in SetUp ends the setup, and googletest then skips the test body.
        ASSERT_TRUE(dir.isValid());
        // Fixes the number format the screens use, so the texts compared below, such as "150
        // Amps", do not depend on the machine.
        SetScreenNumberFormat(NumberFormat{u'.', u','});
        project = std::make_unique<Project>();
        // Keeps whatever the program reads from or writes to its program folder inside the
        // temporary folder.
        project->state.ProgramFolder = dir.path();
        // The window works on the project and prompter held by this fixture, and keeps its recent
        // list in the temporary folder.
        window = std::make_unique<TMainForm>(*project, prompter, nullptr, dir.filePath("recent.ini"));
        // Must come before the window is shown; parameterOverviewOf below then finds the view, and
        // the test stops if it does not.
        installParameterOverview(*window);
        // Quit and Exit end the program through terminate (see the shell tests); an empty function
        // keeps the test process running.
        window->terminate = [] {};
        project->windowsReady = true;
        // Waits for the queued first-show steps. Only after them are the screens in the state the
        // tests expect.
        ASSERT_TRUE(zrv::test::showAndWaitForFirstShow(*window));
        // At start-up the window comes up maximized (see the shell tests), and a maximized window
        // keeps its size, so the state is cleared before the resize.
        window->setWindowState(Qt::WindowNoState);
        window->resize(1600, 1000);
        view = parameterOverviewOf(*window);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        project.reset();
    }

    // Searches rows 1 to count() inclusive, since parameter rows are numbered from 1. Gives -1
    // when no row has the id.
    int rowOf(const char* id) const
    {
        // Rows are numbered from 1, so the loop runs up to count() inclusive.
        for (int n = 1; n <= project->parameters.count(); ++n)
            if (project->parameters.row(n)->PARAMETER_ID == QLatin1String(id))
                return n;
        return -1;
    }
    // Finds the cell in the model first and then maps it through the proxy. The result is invalid
    // when the proxy filters the row out, and callers assert against that.
    QModelIndex gridIndex(int parameterRow, int column = ocTitle) const
    {
        const QModelIndex source = view->logic().model()->indexOfParameter(parameterRow, column);
        return view->logic().proxy()->mapFromSource(source);
    }
    // Runs what while the next modal window is open (the dialog's own event loop).
    static void whenOpen(std::function<void()> what) { QTimer::singleShot(0, std::move(what)); }
    // Clicks before the double click, as a user would, so the row is current when the double click
    // arrives.
    void doubleClickRow(int parameterRow)
    {
        QTableView* grid = view->gridView();
        const QModelIndex i = gridIndex(parameterRow);
        ASSERT_TRUE(i.isValid());
        // visualRect of a row outside the visible part lies outside the viewport, so without the
        // scroll the clicks would miss the row.
        grid->scrollTo(i);
        const QPoint p = grid->visualRect(i).center();
        // Both clicks go to the viewport, because the view takes mouse input there and not on the
        // table widget itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
    }
};

// The comparison view: the bar with the filter and the two buttons comes with the starter's
// columns, a tick is the check box of a differing "ZRV Setting" cell, and the overview by its
// command takes it all away again.
TEST_F(OverviewWindow, ComparisonBarFiltersAndTicksDifferences)
{
    // Sized as the program's own window, like the column-fit test below.
    window->resize(1280, 860);
    window->runCommand(Cmd::Parameters);
    ParameterTable& t = project->parameters;
    // Copies the program column into ReadColumn, so every row starts out equal. The count of
    // differences checked below is then exactly the rows the loop changes.
    t.CopyColumnAll(project->state.ControlModeColumn, ReadColumn);
    // The starter holds some plain values differently, one or two on each of the first pages.
    std::vector<int> differing;
    // Tracks the page of the last kept row and how many rows were taken on it, so that at most two
    // differences come from each page.
    int lastPage = -1, onPage = 0;
    // Stops after 9 differences, which is enough to spread them over the first few pages.
    for (int n = 1; n <= t.count() && differing.size() < 9; ++n) {
        const PRM_REC* r = t.row(n);
        // Keeps only plain overview rows: not monitor-only, not advanced, EDIT_TYPE 0 or 1, and
        // stored in a single register.
        if (!IsOverviewRow(t, n) || r->MONITOR_ONLY || r->ADVANCED != 0 || r->EDIT_TYPE > 1 || t.registerSpan(n) != 1)
            continue;
        // The counter starts again each time the page index differs from that of the last kept
        // row.
        if (r->intTreeMainIndex != lastPage) {
            lastPage = r->intTreeMainIndex;
            onPage = 0;
        }
        // This page already has two differences, so the row is passed over.
        if (onPage == 2)
            continue;
        // The other value is the maximum for a number. For a list (EDIT_TYPE 1) it is another list
        // entry: when the current register value is entry 0, it takes TRVALUE[1]; for any other
        // entry it takes TRVALUE[0].
        fixed_t other = r->maximum();
        if (r->EDIT_TYPE == 1) {
            // A list with fewer than two entries has no other value to choose.
            if (r->ValueSTR.TOTAL < 2)
                continue;
            other = fx(r->ValueSTR.TRVALUE[r->ValueSTR.indexOfValue(t.ToRegister(n, 0)) == 0 ? 1 : 0]);
        }
        // A row already at the chosen value, such as one set to its maximum, would not differ, so
        // it is not counted.
        if (other == t.GetValue(n, 0))
            continue;
        t.SetValue(n, ReadColumn, other, false);
        differing.push_back(n);
        ++onPage;
    }
    // At least four differences are needed, so that differing[2] exists and two rows are still
    // left after the take below.
    ASSERT_GE(differing.size(), 4u);
    QWidget* bar = view->comparisonBar();
    // The bar appears only once starter values are shown.
    EXPECT_FALSE(bar->isVisible());
    view->logic().showStarterValues(ovkComparison);
    QTreeView* tree = view->treeView();
    // Node 0 is the root, which lists every page, so all the differing rows can appear in the
    // grid.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(view->logic().tree()->nodeAt(0)).center());
    EXPECT_EQ(view->logic().selectedGroup(), kRootNodeState);
    ASSERT_TRUE(bar->isVisible());
    // Both buttons stay disabled until at least one cell is ticked.
    EXPECT_FALSE(view->writeSelectedButton()->isEnabled());
    EXPECT_FALSE(view->takeSelectedButton()->isEnabled());

    // click() toggles the box and sends its signals, just as a mouse click would.
    view->differencesOnlyBox()->click();
    EXPECT_TRUE(view->logic().differencesOnly());
    // Every other row was made equal at the start, so only the rows changed by the loop remain.
    EXPECT_EQ(view->logic().proxy()->rowCount(), static_cast<int>(differing.size()));

    // A click on the check box of two "ZRV Setting" cells ticks them.
    QTableView* grid = view->gridView();
    // The first and third differences are used, which may lie on different pages.
    for (int n : {differing[0], differing[2]}) {
        const QModelIndex cell = gridIndex(n, ocDriveSetting);
        ASSERT_TRUE(cell.isValid());
        grid->scrollTo(cell);
        // Builds the same style option a view uses to paint the cell, and asks the style where the
        // check indicator is drawn. A click on the middle of the cell would hit the text, not the
        // box. The cell's text is set too, so the layout matches the painted one.
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.rect = grid->visualRect(cell);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = cell.data().toString();
        const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
        // On failure the row's title is printed, to show which parameter failed.
        EXPECT_TRUE(view->logic().model()->isTicked(n)) << t.row(n)->Title.toStdString();
    }
    EXPECT_TRUE(view->writeSelectedButton()->isEnabled());
    EXPECT_TRUE(view->takeSelectedButton()->isEnabled());
    // Several passes let pending layouts and repaints finish before the screenshot.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // A screenshot is saved only when ZRV_SCREENSHOT_DIR is set.
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath("comparison_view.png"));

    // "Take selected" brings the two values into the project.
    EXPECT_TRUE(view->takeSelectedButton()->isEnabled());
    view->takeSelectedButton()->click();
    // The two taken rows are now equal to the starter's values, so differences-only drops them,
    // and no ticks remain to enable the button.
    EXPECT_EQ(view->logic().proxy()->rowCount(), static_cast<int>(differing.size()) - 2);
    EXPECT_FALSE(view->takeSelectedButton()->isEnabled());

    // Running the command again hides the bar, turns differences-only off and shows rows again.
    window->runCommand(Cmd::Parameters);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(view->differencesOnlyBox()->isChecked());
    EXPECT_GT(view->logic().proxy()->rowCount(), 0);
}

} // namespace

TEST_F(OverviewWindow, TheParametersCommandShowsTheFirstPageInAReadableGrid)
{
    // The command opens node 1, the first page, and not the root.
    window->runCommand(Cmd::Parameters);
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    EXPECT_EQ(view->treeView()->currentIndex(), view->logic().tree()->nodeAt(1));
    EXPECT_EQ(view->captionLabel()->text(), "Page 1: Basic Configuration");
    QTableView* grid = view->gridView();
    QStringList shown;
    // Collects the headers of the visible columns in column order; all columns outside the list
    // must be hidden.
    for (int c = 0; c < ocColumnCount; ++c)
        if (!grid->isColumnHidden(c))
            shown << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(shown, QStringList({"No.", "Address", "Parameter", "Program Setting", "Info (Program)", "Default",
                                  "Modified"}));
    // Nothing cut off at the program's size: every text of the page fits its column.
    QCoreApplication::processEvents();
    const QFontMetrics fm(grid->font());
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        for (int c = 0; c < ocColumnCount; ++c) {
            // The Modified column is measured against its header in the fit test below instead.
            if (grid->isColumnHidden(c) || c == ocModifiedPrmDef)
                continue;
            // The 8 pixels leave room for the cell margins. For example, a text 92 pixels wide
            // needs a column of at least 100.
            EXPECT_LE(fm.horizontalAdvance(grid->model()->index(r, c).data().toString()) + 8, grid->columnWidth(c))
                << "row " << r << " column " << c;
        }
    }

    // The starter's columns come with a transfer or comparison and go with the command.
    view->logic().showStarterValues(ovkComparison);
    EXPECT_FALSE(grid->isColumnHidden(ocDriveSetting));
    EXPECT_FALSE(grid->isColumnHidden(ocDescription2));
    EXPECT_EQ(grid->model()->headerData(ocDriveSetting, Qt::Horizontal).toString(), "ZRV Setting");
    // Running the command again takes the starter columns away.
    window->runCommand(Cmd::Parameters);
    EXPECT_TRUE(grid->isColumnHidden(ocDriveSetting));
}

TEST_F(OverviewWindow, DoubleClickOpensThePageEditorAndSavingStoresTheValue)
{
    window->runCommand(Cmd::Parameters);
    // F001 is the parameter the editor tests work on; its value starts at 100 and may be set from
    // 100 to 173.
    const int fla = rowOf("F001");
    // Records the counter before the editor opens. The counter must be higher while the dialog is
    // open and back to this value after it closes.
    const int busy = BusyCounter::value();
    bool seen = false;
    // Queued before the double click, because the double click does not return until the dialog is
    // closed. The lambda must close the dialog itself, or the test never ends.
    whenOpen([&] {
        PageEditorDialog* d = view->editorDialog();
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(d->windowTitle(), "Parameter Overview");
        EXPECT_EQ(d->tabs()->tabText(0), " Page 1: Basic Configuration ");
        EXPECT_EQ(d->tabs()->widget(0)->objectName(), "GROUP_A1");
        EXPECT_GT(BusyCounter::value(), busy);
        EXPECT_TRUE(d->saveButton()->isVisible());
        // Only Save is offered here; Write stays hidden.
        EXPECT_FALSE(d->writeButton()->isVisible());
        QLineEdit* e = d->editBox(fla);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->objectName(), QStringLiteral("Edt_%1").arg(fla));
        EXPECT_EQ(e->text(), "100");
        EXPECT_EQ(e->toolTip(), "100 to 173 Amps");
        e->setFocus();
        e->selectAll();
        // Only digits are kept: "1x5_0" becomes "150".
        QTest::keyClicks(e, "1x5_0"); // letters are dropped
        EXPECT_EQ(e->text(), "150");
        seen = true;
        // Saving closes the dialog, which ends its event loop, so the double click below returns.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    });
    doubleClickRow(fla);
    // seen is true only if the dialog opened and the lambda ran inside it.
    EXPECT_TRUE(seen);
    EXPECT_FALSE(view->editorDialog()->isVisible());
    EXPECT_EQ(BusyCounter::value(), busy);
    // The saved value goes into the project's ControlModeColumn as fixed-point 150.
    EXPECT_EQ(project->parameters.GetValue(fla, project->state.ControlModeColumn), fx(150));
    EXPECT_TRUE(project->state.ProjectModified);
    // The grid shows it at once, in red.
    const QModelIndex value = gridIndex(fla, ocWorkValue);
    EXPECT_EQ(value.data().toString(), "150 Amps");
    // The cell is drawn in the modified style, and the Modified column marks the row with "1".
    EXPECT_EQ(value.data(OverviewModel::CellStyleRole).toInt(), ocsModified);
    EXPECT_EQ(gridIndex(fla, ocModifiedPrmDef).data().toString(), "1");
    EXPECT_TRUE(prompter.messages.empty());

    // The "Modified" node lists it.
    window->runCommand(Cmd::ModifiedParameters);
    // Node 14 is the Modified node, and it holds only the one changed row.
    EXPECT_EQ(view->treeView()->currentIndex(), view->logic().tree()->nodeAt(14));
    ASSERT_EQ(view->gridView()->model()->rowCount(), 1);
    EXPECT_EQ(view->logic().proxy()->parameterRowAt(0), fla);
}

TEST_F(OverviewWindow, EnterChecksTheRangeAndCancelKeepsTheProject)
{
    window->runCommand(Cmd::Parameters);
    const int fla = rowOf("F001");
    // Queued before the Edit button is clicked, which opens the dialog and waits until it closes.
    whenOpen([&] {
        PageEditorDialog* d = view->editorDialog();
        QLineEdit* e = d->editBox(fla);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, "999");
        // Enter clamps the typed 999 to the top of the range, 173, and leaves the dialog open.
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(e->text(), "173");
        EXPECT_TRUE(d->isVisible()); // Enter does not save
        // Escape closes the dialog without storing anything.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // The Edit button opens the editor for the current row, so the row is made current first.
    view->gridView()->setCurrentIndex(gridIndex(fla));
    QTest::mouseClick(view->editButton(), Qt::LeftButton);
    EXPECT_FALSE(view->editorDialog()->isVisible());
    // Cancel leaves the value at 100 and the project unmodified.
    EXPECT_EQ(project->parameters.GetValue(fla, project->state.ControlModeColumn), fx(100));
    EXPECT_FALSE(project->state.ProjectModified);
}

TEST_F(OverviewWindow, EditWithoutASelectionAndAdvancedRowsSayWhy)
{
    window->runCommand(Cmd::Parameters);
    // With no current row, the Edit button only gives the first message below.
    QTest::mouseClick(view->editButton(), Qt::LeftButton);
    // An advanced value that was changed is listed under "Modified" but needs factory access.
    project->parameters.SetValue(rowOf("F908"), project->state.ControlModeColumn, fx(150), true);
    window->runCommand(Cmd::ModifiedParameters);
    doubleClickRow(rowOf("F908"));
    // The messages come in the order of the two actions, and neither opens the editor.
    EXPECT_EQ(prompter.texts(), QStringList({"Please select parameter from overview.",
                                             "The selected parameter requires factory access."}));
    EXPECT_FALSE(view->editorDialog()->isVisible());
}

TEST_F(OverviewWindow, MotorFlaButtonShowsTheConfigurationWindowAndModifyOpensTheEditor)
{
    window->runCommand(Cmd::VisualSetup);
    // The tooltip shows the project's value of F001, the parameter behind the motor FLA button.
    EXPECT_EQ(window->visualScreen()->drawing()->motorFlaButton()->toolTip(), "F001 = 100 Amps");
    const int fla = rowOf("F001");
    bool editorSeen = false;
    // Runs inside the configuration window, which the click below opens.
    whenOpen([&] {
        ConfigDialog* c = view->configDialog();
        ASSERT_TRUE(c->isVisible());
        EXPECT_EQ(c->terminalLabel()->text(), "F01 Motor FLA");
        EXPECT_EQ(c->descriptionLabel()->text(), "Motor Full Load Amps (FLA)");
        EXPECT_EQ(c->programmedForLabel()->text(), "F001 = 100 Amps");
        EXPECT_TRUE(c->modifyButton()->isVisible());
        // Queued inside the configuration window's loop, so it runs in the editor's own loop,
        // which the Modify click opens next.
        whenOpen([&] {
            PageEditorDialog* d = view->editorDialog();
            ASSERT_TRUE(d->isVisible());
            // The editor highlights exactly one title, the one for the parameter asked for.
            const auto titles = d->findChildren<QLabel*>(QStringLiteral("EditorTitle"));
            ASSERT_EQ(titles.size(), 1);
            EXPECT_TRUE(titles[0]->property("highlight").toBool());
            QLineEdit* e = d->editBox(fla);
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, "120");
            editorSeen = true;
            // Saving closes the editor; the configuration window is then gone as well, because the
            // button click below has returned.
            d->saveButton()->click();
        });
        QTest::mouseClick(c->modifyButton(), Qt::LeftButton);
    });
    QTest::mouseClick(window->visualScreen()->drawing()->motorFlaButton(), Qt::LeftButton);
    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(project->parameters.GetValue(fla, project->state.ControlModeColumn), fx(120));
    // The button's tooltip follows the saved value.
    EXPECT_EQ(window->visualScreen()->drawing()->motorFlaButton()->toolTip(), "F001 = 120 Amps");
}

TEST_F(OverviewWindow, VisualScreenButtonsSearchAndSelectPages)
{
    window->runCommand(Cmd::VisualSetup);
    // A terminal button switches to the Parameters screen and searches for the terminal's name.
    QTest::mouseClick(window->visualScreen()->terminalButton(TerminalDrawing::Terminal::AnalogOutput, 2),
                      Qt::LeftButton);
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    EXPECT_EQ(view->searchBox()->text(), "Analog Output #2");
    EXPECT_EQ(view->logic().viewKind(), ovkSearch);
    QAbstractItemModel* m = view->gridView()->model();
    // The search for "Analog Output #2" finds exactly three rows, all starting with that name.
    ASSERT_EQ(m->rowCount(), 3);
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_TRUE(m->index(r, ocTitle).data().toString().startsWith("Analog Output #2"));

    window->runCommand(Cmd::VisualSetup);
    // A page button opens that page in the tree and switches back from the search to the pages.
    QTest::mouseClick(window->visualScreen()->pageButton(3), Qt::LeftButton);
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    EXPECT_EQ(view->treeView()->currentIndex(), view->logic().tree()->nodeAt(3));
    EXPECT_EQ(view->logic().viewKind(), ovkPages);
    // m still points to the grid's model, which now shows page 3 only.
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_EQ(m->index(r, ocTreeGroupIndex).data().toString(), "3");
}

TEST_F(OverviewWindow, TypingIntoTheSearchBoxFiltersAtOnceWithoutWildcards)
{
    window->runCommand(Cmd::Parameters);
    QLineEdit* box = view->searchBox();
    box->setFocus();
    // Only the letters reach the box; '#' and '_' are not accepted, so no wildcard can be typed.
    QTest::keyClicks(box, "ramp#_");
    EXPECT_EQ(box->text(), "ramp");
    // Each keystroke filters at once; nothing has to be confirmed.
    EXPECT_EQ(view->captionLabel()->text(), "Search: \"ramp\"");
    QAbstractItemModel* m = view->gridView()->model();
    ASSERT_GT(m->rowCount(), 5);
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_TRUE(m->index(r, ocPrmSearch).data().toString().contains("ramp", Qt::CaseInsensitive));
    // A click on a page goes back to the pages.
    QTreeView* tree = view->treeView();
    // A click on node 2 leaves the search and shows page 2.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(view->logic().tree()->nodeAt(2)).center());
    EXPECT_EQ(view->logic().viewKind(), ovkPages);
    EXPECT_EQ(view->captionLabel()->text(), "Page 2: Starter Configuration");
}

// At the program's own size every column fits without a horizontal scroll bar, with and without
// the starter's columns: the titles and list texts give way (elided, whole in their tooltips).
TEST_F(OverviewWindow, AllColumnsFitAtTheProgramsOwnSize)
{
    // The program's own size is 1280x860, smaller than the fixture's 1600x1000.
    window->resize(1280, 860);
    window->runCommand(Cmd::Parameters);
    QTableView* grid = view->gridView();
    // The first pass checks the program columns alone; the second adds the starter columns and
    // checks again.
    for (const bool starter : {false, true}) {
        SCOPED_TRACE(starter ? "with the starter's columns" : "program only");
        if (starter)
            view->logic().showStarterValues(ovkComparison);
        // Several passes let the columns be resized after the starter columns appear.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Adds the widths of the visible columns only; the sum must fit the viewport, or a
        // horizontal scroll bar would appear.
        int total = 0;
        for (int c = 0; c < ocColumnCount; ++c)
            if (!grid->isColumnHidden(c))
                total += grid->columnWidth(c);
        EXPECT_LE(total, grid->viewport()->width());
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        const QFontMetrics fm(grid->horizontalHeader()->font());
        // The Modified column must still be wide enough to show its header in full.
        EXPECT_GE(grid->columnWidth(ocModifiedPrmDef),
                  fm.horizontalAdvance(grid->model()->headerData(ocModifiedPrmDef, Qt::Horizontal).toString()));
        // The title column gives way to the others, but never below 150 pixels.
        EXPECT_GE(grid->columnWidth(ocTitle), 150);
        const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grab().save(QDir(folder).filePath(starter ? "parameters_compare_1280.png" : "parameters_1280.png"));
    }
}

// The report commands show the Parameters screen with the report panel; an export writes a file
// that an independent reader opens, and "Create E-Mail" hands the PDF to the mail program.
TEST_F(OverviewWindow, ReportPanelExportsAndMailsTheOverview)
{
    window->resize(1280, 860);
    ReportPanel* panel = view->reportPanel();
    ASSERT_NE(panel, nullptr);
    // The panel is hidden until a report command shows it.
    EXPECT_FALSE(panel->isVisible());
    window->runCommand(Cmd::Export);
    EXPECT_EQ(window->currentScreen(), Screen::Parameters);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentPage(), ReportPanel::ExportPage);
    // Kept to compare with the mail page, which must be taller.
    const int exportHeight = panel->height();

    // "Parameter Report" opens the preview of the same report.
    QString previewTitle;
    // The preview is a modal window, and runCommand does not return while it is open. The timer
    // fires inside the preview's loop after 300 ms, reads the title and closes the preview, which
    // lets runCommand return.
    QTimer::singleShot(300, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        ASSERT_NE(preview, nullptr);
        previewTitle = preview->windowTitle();
        const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            preview->grab().save(QDir(folder).filePath("report_preview.png"));
        preview->close();
    });
    window->runCommand(Cmd::ParameterReport);
    EXPECT_FALSE(previewTitle.isEmpty());
    // After the preview closes, the panel shows the overview page.
    EXPECT_EQ(panel->currentPage(), ReportPanel::OverviewPage);
    window->runCommand(Cmd::Export);

    const QString pdf = dir.filePath("plant.pdf");
    // Scripts the file name the next save question returns, so the export writes to plant.pdf in
    // the temporary folder.
    prompter.answerSave(pdf);
    panel->exportButton(report::ReportFormat::Pdf)->click();
    ASSERT_TRUE(QFile::exists(pdf)) << prompter.texts().join('|').toStdString();
    // The pdftotext tool writes the text of the PDF to standard output ("-"), keeping its layout.
    // The check needs pdftotext to be installed.
    const auto text = report::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Parameter Settings Report (Program)")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Service Factor")));

    // The stub stands in for the mail program and records the arguments it is called with.
    report::test::StubMailProgram stub;
    MailSettings mail;
    // With the portal turned off, the mail is handed to the mail program, which is the stub here.
    mail.usePortal = false;
    panel->setMailSettings(mail);
    // Gives the mail step a folder inside the temporary folder to work in.
    project->state.TempFolder = dir.filePath("work");
    window->runCommand(Cmd::Email);
    EXPECT_EQ(panel->currentPage(), ReportPanel::MailPage);
    // The mail page has more fields than the export page, so the panel grows.
    EXPECT_GT(panel->height(), exportHeight);
    panel->recipientField()->setText(QStringLiteral("service@plant.example"));
    panel->subjectField()->setText(QStringLiteral("Pump 3"));
    panel->mailButton()->click();
    const QStringList args = stub.arguments();
    ASSERT_TRUE(args.contains(QStringLiteral("--attach"))) << args.join(' ').toStdString();
    // The path of the attachment is the argument right after "--attach".
    const QString attachment = args[args.indexOf(QStringLiteral("--attach")) + 1];
    EXPECT_TRUE(attachment.endsWith(QStringLiteral("/ZRV PROJECT Parameters.pdf")));
    EXPECT_TRUE(QFile::exists(attachment));
    // The recipient is passed as the last argument.
    EXPECT_EQ(args.last(), QStringLiteral("service@plant.example"));
    // After sending, the status shows "-" and the button can be used again.
    EXPECT_EQ(panel->mailStatus()->text(), "-");
    EXPECT_TRUE(panel->mailButton()->isEnabled());
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath("report_panel_mail.png"));
}
