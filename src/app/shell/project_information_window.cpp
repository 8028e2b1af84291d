/*
 * Checks and edits a project's name, user name and information lines, edits free report text, and
 * asks whether to back up parameters. ProjectInformationProblem rejects values that clash with the
 * project file's section names or exceed the line length. TUserInformation runs that check when
 * Accept is clicked, and only a dialog accepted this way stores its fields into the ProjectState.
 * TUserInformation2 edits a caller's QStringList in place and tracks cancellation itself.
 * TBackupView is a Yes/No dialog built anew for each offer.
 */
#include "project_information_window.h"
#include "ui_helpers.h"

#include "file_header.h"
#include "parameter_file.h"
#include "parameter_file_commands.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

namespace zrv {

namespace {

// True when the text, trimmed and uppercased, equals one of the section constants exactly. The
// constants are compared as they stand, so surrounding blanks or letter case in the user's text
// never avoid a match.
bool isSectionName(const QString& text)
{
    static const QString sections[] = {kSectionFileInfo,   kSectionStarterType, kSectionControlMode, kSectionFlashNo,
                                       kSectionParameters, kSectionProjectName, kSectionUserName,    kSectionInfo};
    const QString upper = text.trimmed().toUpper();
    for (const QString& s : sections)
        if (upper == s)
            return true;
    return false;
}

} // namespace

// Returns the first problem found as a message for the user, or an empty string when the fields
// can be stored. The checks run in a fixed order: project name, user name, then each kept line,
// with length tested before section name. Only one message is ever reported, even when several
// fields are wrong.
QString ProjectInformationProblem(const ProjectInformation& info)
{
    if (isSectionName(info.projectName))
        return QStringLiteral("The project name %1 is the name of a section of the project file. Please choose "
                              "another name.")
            .arg(info.projectName.trimmed());
    if (isSectionName(info.userName))
        return QStringLiteral("The user name %1 is the name of a section of the project file. Please choose "
                              "another name.")
            .arg(info.userName.trimmed());
    // Lines after the 20th are dropped anyway; only the kept ones need to fit.
    const int kept = std::min<int>(static_cast<int>(info.lines.size()), kInfoLines);
    // For example, 25 memo lines against a limit of 20 check only indices 0 to 19.
    for (int i = 0; i < kept; ++i) {
        const QString& line = info.lines[i];
        if (line.size() > kInfoLineLength)
            return QStringLiteral("Information line %1 has %2 characters; a line can hold at most %3. Please "
                                  "shorten it or continue on the next line.")
                .arg(i + 1)
                .arg(line.size())
                .arg(kInfoLineLength);
        if (isSectionName(line))
            return QStringLiteral("Information line %1 reads %2, the name of a section of the project file. "
                                  "Please change it.")
                .arg(i + 1)
                .arg(line.trimmed());
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
TUserInformation::TUserInformation(Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TUserInformation"));
    setWindowTitle(kProjectInformationCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_projectName = new QLineEdit(this);
    m_projectName->setObjectName(QStringLiteral("ProjectName"));
    // QLineEdit truncates typed or loaded text beyond kNameLength, so ProjectInformationProblem
    // checks only the names' content, not their length.
    m_projectName->setMaxLength(kNameLength);
    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_userName->setMaxLength(kNameLength);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Information"));
    // One memo line is one information line: no soft wrapping.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setTabChangesFocus(true);
    const QFontMetrics fm(m_memo->font());
    m_memo->setMinimumSize(fm.averageCharWidth() * (kInfoLineLength + 4), fm.lineSpacing() * 14);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("LineCounter"));
    // The counter follows both cursor moves and edits, since either can change the current line or
    // its length.
    connect(m_memo, &QPlainTextEdit::cursorPositionChanged, this, &TUserInformation::updateCounter);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TUserInformation::updateCounter);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Project Name"), m_projectName);
    form->addRow(QStringLiteral("User Name"), m_userName);
    auto* infoLabel = new QLabel(QStringLiteral("Information"), this);

    m_accept = new QPushButton(QStringLiteral("&Accept"), this);
    m_accept->setObjectName(QStringLiteral("AcceptButton"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    // No button becomes default just by having focus; execute picks Accept or Close as the default
    // each time the dialog is shown.
    for (QPushButton* b : {m_accept, m_cancel, m_close})
        b->setAutoDefault(false);
    // Accept goes through validation first. Close accepts directly, so in read-only mode exec
    // still reports Accepted and execute stores the unchanged fields.
    connect(m_accept, &QPushButton::clicked, this, &TUserInformation::AcceptClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_counter, 1);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 10);
    v->addLayout(form);
    v->addSpacing(4);
    v->addWidget(infoLabel);
    v->addWidget(m_memo, 1);
    v->addSpacing(4);
    v->addLayout(buttons);
}

TUserInformation2::TUserInformation2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TUserInformation2"));
    setWindowTitle(QStringLiteral("Report Information"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Information"));
    m_memo->setTabChangesFocus(true);
    const QFontMetrics fm(m_memo->font());
    m_memo->setMinimumSize(fm.averageCharWidth() * 70, fm.lineSpacing() * 12);
    m_accept = hintedButton(QStringLiteral("&Accept"), QStringLiteral("Accept user information"), this, 90);
    m_accept->setObjectName(QStringLiteral("AcceptButton"));
    m_cancel = hintedButton(QStringLiteral("&Cancel"), QString(), this, 90);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_close = hintedButton(QStringLiteral("&Close"), QString(), this, 90);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel sets its own flag before rejecting, so cancelled() tells an explicit Cancel apart
    // from a read-only close.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 10);
    v->addWidget(new QLabel(QStringLiteral("Information"), this));
    v->addWidget(m_memo, 1);
    v->addSpacing(4);
    v->addLayout(buttons);
}

// Returns false only when cancelled. If lines is null, the memo starts empty and nothing is
// written back. In read-only mode the result is always true and *lines is left alone, however the
// window was closed. An empty memo comes back as one empty line, because splitting an empty text
// on '\n' yields one element.
bool TUserInformation2::execute(QStringList* lines, bool readOnly)
{
    // Reset first: the dialog can be executed more than once, and a Cancel from a previous run
    // must not carry over.
    m_cancelled = false;
    m_memo->setPlainText(lines ? lines->join(u'\n') : QString());
    m_memo->setReadOnly(readOnly);
    m_accept->setVisible(!readOnly);
    m_cancel->setVisible(!readOnly);
    m_close->setVisible(readOnly);
    // Closing the window counts as Cancel in the editable form.
    if (exec() != QDialog::Accepted && !readOnly)
        m_cancelled = true;
    if (m_cancelled)
        return false;
    if (lines && !readOnly)
        *lines = m_memo->toPlainText().split(u'\n');
    return true;
}

ProjectInformation TUserInformation::fields() const
{
    ProjectInformation info;
    info.projectName = m_projectName->text();
    info.userName = m_userName->text();
    info.lines = memoLines(m_memo->toPlainText());
    return info;
}

// Loads the fields from state, sets each widget's read-only state and button visibility for this
// run, then blocks in exec. Only an accepted dialog writes back through fields() and
// storeProjectInformation; any other close leaves state untouched.
bool TUserInformation::execute(ProjectState& state, bool readOnly)
{
    m_readOnly = readOnly;
    const ProjectInformation info = projectInformation(state);
    m_projectName->setText(info.projectName);
    m_userName->setText(info.userName);
    m_memo->setPlainText(info.lines.join(u'\n'));
    m_projectName->setReadOnly(readOnly);
    m_userName->setReadOnly(readOnly);
    m_memo->setReadOnly(readOnly);
    m_accept->setVisible(!readOnly);
    m_cancel->setVisible(!readOnly);
    m_close->setVisible(readOnly);
    (readOnly ? m_close : m_accept)->setDefault(true);
    (readOnly ? m_accept : m_close)->setDefault(false);
    updateCounter();
    if (readOnly)
        m_close->setFocus();
    else
        m_projectName->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    storeProjectInformation(state, fields());
    return true;
}

// On a problem, the prompter shows the message and the dialog stays open with the input intact.
// The dialog is accepted only when the check returns an empty string.
void TUserInformation::AcceptClick()
{
    const QString problem = ProjectInformationProblem(fields());
    if (!problem.isEmpty()) {
        m_prompter.warning(problem);
        return;
    }
    accept();
}

void TUserInformation::updateCounter()
{
    const int lines = m_memo->document()->blockCount();
    const QTextCursor c = m_memo->textCursor();
    const int line = c.blockNumber() + 1;
    const int length = static_cast<int>(c.block().text().size());
    QString text = QStringLiteral("Line %1 of %2, %3 of %4 characters").arg(line).arg(kInfoLines).arg(length).arg(kInfoLineLength);
    // Only the cursor's line is checked for length; a too-long line elsewhere shows no warning
    // until the cursor is on it.
    const bool tooLong = length > kInfoLineLength;
    const bool tooMany = lines > kInfoLines;
    if (tooMany)
        text += QStringLiteral(" - lines after the 20th are not kept");
    m_counter->setText(text);
    m_counter->setStyleSheet((tooLong || tooMany) && !m_readOnly ? QStringLiteral("color: #b03a2e;") : QString());
}

// ---------------------------------------------------------------------------------------------
TBackupView::TBackupView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBackupView"));
    setWindowTitle(msg::BackupCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(messageIcon(MsgKind::Confirmation).pixmap(iconSize, iconSize));
    auto* question = new QLabel(msg::BackupQuestion, this);
    question->setObjectName(QStringLiteral("BackupQuestion"));
    question->setWordWrap(true);
    QFont f = question->font();
    f.setBold(true);
    question->setFont(f);
    auto* note = new QLabel(msg::BackupNote, this);
    note->setObjectName(QStringLiteral("BackupNote"));
    note->setWordWrap(true);

    m_yes = new QPushButton(QStringLiteral("&Yes"), this);
    m_no = new QPushButton(QStringLiteral("&No"), this);
    m_yes->setDefault(true);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);

    auto* texts = new QVBoxLayout;
    texts->addWidget(question);
    texts->addWidget(note);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 12);
    v->addLayout(top);
    v->addSpacing(10);
    v->addLayout(buttons);
    setMinimumWidth(480);
}

// Creates a new dialog on the stack per call and destroys it on return, so no state carries over
// between offers. Any close other than Yes, including the window's close button, counts as No.
bool TBackupView::offerBackup(QWidget* parent)
{
    TBackupView view(parent);
    return view.exec() == QDialog::Accepted;
}

} // namespace zrv
