/*
 * Builds the warranty form from the field table into one scrolling column, section by section, and
 * keeps each input widget in m_controls under its field name. values() reads those widgets back as
 * the report's values, and the setters write into them. The RTF, PDF and e-mail buttons stay
 * disabled until the end of the form has been reached, which the 100 ms timer and the scroll bar
 * both check. Each output first runs markRequired(), then builds WarrantyReport from values() and
 * the settings, and accepts the dialog only when the output succeeds.
 */
#include "warranty_window.h"
#include "window_geometry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zrv {

namespace {

// markRequired gives empty required text fields this tint and filled ones kFilledStyle; the
// textChanged handler clears either one once text is typed.
const char* const kRequiredStyle = "background-color: rgb(255, 210, 210);";
const char* const kFilledStyle = "background-color: white;";

// Ampersands in captions are text, not shortcuts.
QString captionText(const QString& s)
{
    // Each '&' is doubled, so "Terms & Conditions" shows as written instead of turning the next
    // letter into a mnemonic.
    QString c = s;
    return c.replace(u'&', QLatin1String("&&"));
}

} // namespace

// The mail sender starts without settings until setMailSettings replaces it. The scroll timer is
// only set up here; showEvent starts it.
TfrmWarranty::TfrmWarranty(Prompter& prompter, WarrantySettingsLines settings, const QString& tempFolder,
                           const QString& recipient, QWidget* parent)
    : QDialog(parent),
      m_prompter(prompter),
      m_settings(std::move(settings)),
      m_tempFolder(tempFolder),
      m_recipient(recipient),
      m_mail(std::make_unique<MailSender>(prompter))
{
    setObjectName(QStringLiteral("TfrmWarranty"));
    setWindowTitle(warrmsg::Caption);
    build();
    m_scrollTimer.setInterval(100);
    connect(&m_scrollTimer, &QTimer::timeout, this, &TfrmWarranty::tmrScrlTimer);
}

TfrmWarranty::~TfrmWarranty() = default;

// This destroys the former sender, so a reference taken earlier from mailSender() no longer refers
// to a live object.
void TfrmWarranty::setMailSettings(const MailSettings& settings) { m_mail = std::make_unique<MailSender>(m_prompter, settings); }

void TfrmWarranty::build()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("warrantyContent"));
    auto* column = new QVBoxLayout(content);
    const QStringList& sections = WarrantySections();
    // Text fields are 16 'M' widths wide, or 32 when their maxLength is over 20.
    const int fieldWidth = fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16;

    // A section's place in the list is its number. An empty section name gets neither a heading
    // nor a frame.
    for (int s = 0; s < sections.size(); ++s) {
        // A bold heading over a framed section; the fields keep the normal font.
        if (!sections[s].isEmpty()) {
            auto* heading = new QLabel(sections[s]);
            QFont hf = heading->font();
            hf.setBold(true);
            hf.setPointSizeF(hf.pointSizeF() * 1.1);
            heading->setFont(hf);
            column->addSpacing(6);
            column->addWidget(heading);
        }
        auto* box = new QFrame;
        if (!sections[s].isEmpty())
            box->setFrameShape(QFrame::StyledPanel);
        auto* v = new QVBoxLayout(box);
        // Fields gather in a form until a paragraph comes between them.
        QFormLayout* form = nullptr;
        // The form is made only when a field needs it. A paragraph resets it to null, so Text,
        // Text, Paragraph, Text gives two forms with the paragraph between them.
        auto currentForm = [&] {
            if (!form) {
                form = new QFormLayout;
                form->setLabelAlignment(Qt::AlignRight);
                v->addLayout(form);
            }
            return form;
        };
        auto normal = [](QWidget* w) { return w; };
        // Every section scans the whole table, so fields keep their table order within a section.
        // A field whose section number matches no section is never built.
        for (const WarrantyField& f : WarrantyFields()) {
            if (f.section != s)
                continue;
            switch (f.kind) {
            case WarrantyKind::Paragraph:
            case WarrantyKind::Warning: {
                auto* l = new QLabel(f.label);
                l->setObjectName(f.name);
                l->setWordWrap(true);
                normal(l);
                if (f.kind == WarrantyKind::Warning)
                    l->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
                v->addWidget(l);
                form = nullptr;
                break;
            }
            case WarrantyKind::Date: {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                auto* d = new QDateEdit(QDate::currentDate());
                d->setObjectName(f.name);
                d->setCalendarPopup(true);
                // The display format is the locale's short date. values() returns d->text(), so
                // the report gets the date in that same format.
                d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
                auto* today = new QPushButton(QStringLiteral("Today"));
                connect(today, &QPushButton::clicked, d, [d] { d->setDate(QDate::currentDate()); });
                h->addWidget(normal(d));
                h->addWidget(normal(today));
                h->addStretch(1);
                m_controls[f.name] = d;
                currentForm()->addRow(normal(new QLabel(f.label)), row);
                break;
            }
            case WarrantyKind::Text: {
                auto* e = new QLineEdit;
                e->setObjectName(f.name);
                e->setMaxLength(f.maxLength);
                e->setMaximumWidth(f.maxLength > 20 ? fieldWidth * 2 : fieldWidth);
                const WarrantyClass cls = f.cls;
                // A field marked as missing is plain again once something is typed into it.
                connect(e, &QLineEdit::textChanged, e, [e] {
                    if (!e->text().trimmed().isEmpty() && !e->styleSheet().isEmpty())
                        e->setStyleSheet(QString());
                });
                // Typing and pasting keep only the characters of the field's class.
                connect(e, &QLineEdit::textEdited, e, [e, cls](const QString& text) {
                    // The cursor moves back by the number of characters removed. Example: typing
                    // 'a' into "123" at position 2 in a digits-only field gives "12a3" with the
                    // cursor at 3; the text kept is "123" and the cursor goes to 3 - 1 = 2.
                    const QString kept = WarrantyFilterText(cls, text, e->maxLength());
                    if (kept != text) {
                        const int cursor = std::max(0, e->cursorPosition() - static_cast<int>(text.size() - kept.size()));
                        e->setText(kept);
                        e->setCursorPosition(cursor);
                    }
                });
                m_controls[f.name] = e;
                currentForm()->addRow(normal(new QLabel(f.label)), normal(e));
                break;
            }
            case WarrantyKind::MultiLine: {
                auto* m = new QPlainTextEdit;
                m->setObjectName(f.name);
                m->setMaximumHeight(fontMetrics().lineSpacing() * 4);
                m->setMaximumWidth(fieldWidth * 2);
                const int max = f.maxLength;
                // Every change is refiltered to printable characters within maxLength. The blocker
                // stops setPlainText from re-entering this handler, and the cursor goes to the end
                // because the old position may no longer exist.
                connect(m, &QPlainTextEdit::textChanged, m, [m, max] {
                    const QString text = m->toPlainText();
                    const QString kept = WarrantyFilterText(WarrantyClass::Printable, text, max);
                    if (kept != text) {
                        const QSignalBlocker block(m);
                        m->setPlainText(kept);
                        m->moveCursor(QTextCursor::End);
                    }
                });
                m_controls[f.name] = m;
                currentForm()->addRow(normal(new QLabel(f.label)), normal(m));
                break;
            }
            case WarrantyKind::Options: {
                auto* row = new QWidget;
                row->setObjectName(f.name);
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                // The group is a child of the row, so values() and setOption find it with
                // findChild. The first option starts checked.
                auto* group = new QButtonGroup(row);
                for (int i = 0; i < f.options.size(); ++i) {
                    auto* r = new QRadioButton(f.options[i]);
                    r->setChecked(i == 0);
                    group->addButton(r, i);
                    h->addWidget(normal(r));
                }
                h->addStretch(1);
                // The row is stored, not the group; values() reaches the group through it.
                m_controls[f.name] = row;
                currentForm()->addRow(normal(new QLabel(f.label)), row);
                break;
            }
            case WarrantyKind::Check: {
                auto* c = new QCheckBox(captionText(f.label));
                c->setObjectName(f.name);
                m_controls[f.name] = c;
                // values() reads a check box as "x" when checked and as empty otherwise.
                currentForm()->addRow(normal(c)); // across both columns: the captions are long
                break;
            }
            }
        }
        column->addWidget(box);
    }
    column->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    // Scrolling checks the end of the form at once; the timer covers a form that never scrolls.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { tmrScrlTimer(); });

    auto* note = new QLabel(warrmsg::FillOutNote);
    QFont nf = note->font();
    nf.setBold(true);
    note->setFont(nf);
    note->setWordWrap(true); // gives way to the buttons on a narrow screen
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close Warranty Page"));
    m_rtf = new QPushButton(QStringLiteral("Save as RTF"));
    m_rtf->setToolTip(QStringLiteral("Save warranty as RTF file"));
    m_pdf = new QPushButton(QStringLiteral("Save as PDF"));
    m_pdf->setToolTip(QStringLiteral("Save warranty as PDF file"));
    m_mailButton = new QPushButton(QStringLiteral("E-mail Warranty"));
    m_mailButton->setToolTip(QStringLiteral("Send Warranty"));
    // The outputs start disabled; only tmrScrlTimer enables them.
    enableOutputs(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_rtf, &QPushButton::clicked, this, &TfrmWarranty::bibRtfClick);
    connect(m_pdf, &QPushButton::clicked, this, &TfrmWarranty::bibPdfClick);
    connect(m_mailButton, &QPushButton::clicked, this, &TfrmWarranty::bibMailClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(close);
    buttons->addWidget(m_rtf);
    buttons->addWidget(m_pdf);
    buttons->addWidget(m_mailButton);

    auto* v = new QVBoxLayout(this);
    v->addWidget(m_scroll, 1);
    v->addLayout(buttons);
    fitOnScreen(this, QSize(860, 760));
}

void TfrmWarranty::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The timer starts only on show, because tmrScrlTimer does nothing while the window is hidden.
    m_scrollTimer.start();
}

void TfrmWarranty::tmrScrlTimer()
{
    // The outputs wait until the end of the form has been seen; a screen tall enough to show it
    // all has nothing to scroll.
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    // A maximum of 0 means all the content fits. Once enabled, the outputs are never disabled
    // again, and the timer stops for good.
    if (isVisible() && (bar->maximum() == 0 || bar->value() >= bar->maximum())) {
        enableOutputs(true);
        m_scrollTimer.stop();
    }
}

void TfrmWarranty::enableOutputs(bool on)
{
    m_rtf->setEnabled(on);
    m_pdf->setEnabled(on);
    m_mailButton->setEnabled(on);
}

// All three buttons are switched together, so the PDF button stands for them all.
bool TfrmWarranty::outputsEnabled() const { return m_pdf->isEnabled(); }

WarrantyValues TfrmWarranty::values() const
{
    WarrantyValues v;
    // QMap walks the fields by name, not in table order. Date fields are stored as the QDateEdit
    // itself, so they match before the findChild fallback, which only option rows reach.
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        QWidget* w = it.value();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            v[it.key()] = e->text();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            v[it.key()] = m->toPlainText();
        else if (auto* d = qobject_cast<QDateEdit*>(w))
            v[it.key()] = d->text();
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            v[it.key()] = c->isChecked() ? QStringLiteral("x") : QString();
        else if (auto* g = w->findChild<QButtonGroup*>())
            v[it.key()] = g->checkedButton() ? g->checkedButton()->text() : QString();
    }
    return v;
}

void TfrmWarranty::setFieldText(const QString& name, const QString& text)
{
    // An unknown name gives null, and every cast then fails, so nothing is set. Dates and options
    // are ignored here. Multi-line text is set unfiltered, but its textChanged handler filters it
    // right after. A name with no table entry filters as Printable.
    QWidget* w = m_controls.value(name);
    const WarrantyField* f = WarrantyFieldNamed(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(WarrantyFilterText(f ? f->cls : WarrantyClass::Printable, text, e->maxLength()));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        m->setPlainText(text);
    }
}

void TfrmWarranty::setChecked(const QString& name, bool on)
{
    if (auto* c = qobject_cast<QCheckBox*>(m_controls.value(name)))
        c->setChecked(on);
}

// An index with no button, for example 5 on a three-option row, leaves the choice as it was.
void TfrmWarranty::setOption(const QString& name, int index)
{
    if (QWidget* w = m_controls.value(name))
        if (auto* g = w->findChild<QButtonGroup*>())
            if (QAbstractButton* b = g->button(index))
                b->setChecked(true);
}

// Only required Text fields are checked. All of them are restyled on each call, the first empty
// one in table order gets the focus and is scrolled into view, and a single warning is shown.
bool TfrmWarranty::markRequired()
{
    QWidget* first = nullptr;
    for (const WarrantyField& f : WarrantyFields()) {
        if (!f.required || f.kind != WarrantyKind::Text)
            continue;
        auto* e = qobject_cast<QLineEdit*>(m_controls.value(f.name));
        if (!e)
            continue;
        const bool empty = e->text().trimmed().isEmpty();
        e->setStyleSheet(QLatin1String(empty ? kRequiredStyle : kFilledStyle));
        if (empty && !first)
            first = e;
    }
    if (first) {
        first->setFocus();
        m_scroll->ensureWidgetVisible(first);
        m_prompter.warning(warrmsg::RequiredEmpty);
        return false;
    }
    return true;
}

// With ask, the save dialog starts in m_exportFolder and the first file it returns is recorded.
// Without it, the file goes to a fixed name in the temp folder. m_lastFile changes only on
// success.
bool TfrmWarranty::ExportWarrantyReport(report::ReportFormat format, bool ask)
{
    if (!markRequired())
        return false;
    const report::Report r = WarrantyReport(values(), m_settings);
    report::ReportOutput output(m_prompter);
    if (ask) {
        const QStringList files = output.exportWithDialog(r, format, warrmsg::FileBaseName, m_exportFolder);
        if (files.isEmpty())
            return false;
        m_lastFile = files.first();
        return true;
    }
    // Example: the temp folder "/tmp" with PDF gives "/tmp/" + FileBaseName + ".pdf". Any format
    // other than PDF gets ".rtf".
    const QString path = m_tempFolder + u'/' + warrmsg::FileBaseName
        + (format == report::ReportFormat::Pdf ? QStringLiteral(".pdf") : QStringLiteral(".rtf"));
    if (!output.exportTo(r, format, path))
        return false;
    m_lastFile = path;
    return true;
}

void TfrmWarranty::bibPdfClick()
{
    // Only a written file closes the form; a cancelled dialog, an empty required field or a failed
    // export keeps it open.
    if (ExportWarrantyReport(report::ReportFormat::Pdf, true))
        accept();
}

void TfrmWarranty::bibRtfClick()
{
    if (ExportWarrantyReport(report::ReportFormat::Rtf, true))
        accept();
}

void TfrmWarranty::bibMailClick()
{
    if (!markRequired())
        return;
    // One snapshot of the values feeds the report, the subject and the body, so all three agree.
    const WarrantyValues v = values();
    report::ReportOutput output(m_prompter);
    const int result = output.mailReport(WarrantyReport(v, m_settings), m_tempFolder, warrmsg::FileBaseName,
                                         {m_recipient, WarrantyMailSubjectText(v), WarrantyMailBodyText(v)}, *m_mail);
    // This is set whatever the mail's result.
    m_lastFile = m_tempFolder + u'/' + warrmsg::FileBaseName + QStringLiteral(".pdf");
    // A mail that did not go keeps the form and what was typed into it.
    if (result == mrcSuccess)
        accept();
}

} // namespace zrv
