/*
 * Holds the main window's Qt style sheet as one raw string. Nearly every rule selects widgets by
 * object name ("#Name"), so a widget takes its look only when its code sets the matching
 * setObjectName, and renaming either side silently drops the rule. Pseudo-states such as :checked,
 * :hover and :pressed restyle the ribbon tabs, file-view buttons and welcome hot spots as their
 * state changes, and "RibbonButton" without "#" is a type selector, matched by class rather than
 * by object name.
 */
#include "main_window_style.h"

namespace zrv {

// extern is needed because a const at namespace scope otherwise has internal linkage, and the
// declaration in main_window_style.h would find no definition. The raw string keeps the sheet's
// quotes and braces as written, and Qt parses it only when it is applied, so a mistyped selector
// becomes a rule that matches nothing rather than a build error.
extern const char* const kMainWindowStyle = R"(
#RibbonTop { background: #1f4e79; }
#RibbonFileButton { background: #163a5c; color: white; font-weight: bold; border: none; padding: 6px 22px; }
#RibbonFileButton:hover { background: #2c6aa3; }
#RibbonTab { color: #dce8f4; background: transparent; padding: 5px 16px; border: none; font-weight: bold; }
#RibbonTab:checked { color: #1f4e79; background: #f7f9fb; border-top-left-radius: 3px; border-top-right-radius: 3px; }
#RibbonTab:hover:!checked { color: white; background: #2c6aa3; }
#RibbonPages, #RibbonPage { background: #f7f9fb; }
#RibbonPages { border-bottom: 1px solid #c5d0db; }
#RibbonGroupCaption { color: #5d6d7e; font-size: 8pt; }
#RibbonSeparator { color: #d5dde6; margin: 6px 2px; }
RibbonButton { padding: 2px 4px; }
#FileView { background: white; }
#FileNav { background: #1f4e79; }
#FileNavButton { color: white; background: transparent; border: none; padding: 9px 18px; text-align: left; font-size: 11pt; }
#FileNavButton:hover { background: #2c6aa3; }
#FileNavButton:checked { background: #f7f9fb; color: #1f4e79; font-weight: bold; }
#FileNavBack { border: none; background: transparent; padding: 4px 14px; }
#FileNavBack:hover { background: #2c6aa3; }
#FileViewTitle { font-size: 22pt; color: #1f4e79; }
#FileViewHeading { font-size: 12pt; font-weight: bold; color: #2c3e50; }
#FileLocations, #RecentProjects, #RecentFolders, #CurrentFolder { border: 1px solid #dfe6ee; background: white; }
#FileLocations::item, #RecentProjects::item, #RecentFolders::item, #CurrentFolder::item { padding: 6px; }
#FileLocations::item:selected { background: #dbe8f5; color: #1f4e79; }
#RecentProjects::item:hover, #RecentFolders::item:hover, #CurrentFolder::item:hover { background: #eef4fa; }
#WelcomeHotSpot { background: transparent; border: none; border-radius: 6px; }
#WelcomeHotSpot:hover { background: rgba(255, 255, 255, 45); }
#WelcomeHotSpot:pressed { background: rgba(255, 255, 255, 80); }
#ScreenTitle { font-size: 18pt; color: #1f4e79; }
#HelpItemButton { font-size: 11pt; font-weight: bold; text-align: left; padding: 6px 10px; }
#HelpItemText { color: #34495e; }
#StepCaption { font-weight: bold; color: #1f4e79; }
#VisualNote { color: #5d6d7e; font-style: italic; }
#ParameterPagesBox { font-weight: bold; }
#ParameterPagesBox QLabel, #ParameterPagesBox QPushButton { font-weight: normal; }
#OverviewPlaceholder { color: #5d6d7e; font-size: 12pt; }
#NetworkBar { background: #eef2f6; border-bottom: 1px solid #c5d0db; spacing: 6px; }
#StatusPanel { padding: 0px 8px; border-right: 1px solid #c5d0db; }
#UpdatePanel { color: #1f7a3a; font-weight: bold; padding: 0px 8px; }
#SimulatedPanel { color: white; background: #b9770e; font-weight: bold; padding: 0px 10px; border-radius: 2px; }
)";

} // namespace zrv
