/*
 * Builds the main window's screens as widgets: a welcome picture with four invisible push buttons
 * laid over it, a parameters page that holds an overview widget handed in later, a visual page
 * whose painted terminal diagram and page buttons emit signals, and a help page of item buttons.
 * The welcome picture is rendered from SVG on a background task at construction; paintEvent uses
 * that image when the pixel ratio still matches and otherwise renders the SVG itself. Hot spots
 * are placed again on every resize, relative to the centred picture. The terminal painting and its
 * "Prg." buttons walk the same row table through forEachRow, so the buttons stay on their painted
 * rows.
 */
#include "screens.h"
#include <QScreen>
#include <QGuiApplication>

#include "app_texts.h"
#include "main_window.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zrv {

// Examples: half2 = 5 (2.5) gives floor 2, which is even, so 2; half2 = 7 (3.5) gives floor 3,
// which is odd, so 4; half2 = -3 (-1.5) gives floor -((3 + 1) / 2) = -2, so -2.
int roundHalvesToEven(int half2)
{
    // half2 / 2 rounded: even half2 is exact; odd half2 is an x.5 that goes to the even neighbour.
    const int floorValue = (half2 >= 0) ? half2 / 2 : -((-half2 + 1) / 2);
    // In C++ an odd negative half2 gives a remainder of -1, so this test catches odd values of
    // either sign.
    if (half2 % 2 == 0)
        return floorValue;
    // An odd floor means its upper neighbour floorValue + 1 is the even one.
    return (floorValue % 2 == 0) ? floorValue : floorValue + 1;
}

// =============================================================================================
namespace {
// Read both by the background render in the constructor and by the fallback renderer in
// paintEvent.
constexpr const char* kPictureFile = ":/images/welcome.svg";
}

WelcomeScreen::WelcomeScreen(QWidget* parent) : QWidget(parent)
{
    initAppResources();
    // primaryScreen() can return null, so the ratio then falls back to 1.0; paintEvent compares
    // this ratio with the widget's own ratio before using the image.
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_preparedRatio = screen ? screen->devicePixelRatio() : 1.0;
    // The task captures only the ratio, not this, so it never touches the widget; share() makes a
    // shared_future whose get() can be called on every paint without consuming the result.
    m_prepared = std::async(std::launch::async, [ratio = m_preparedRatio] {
                     QSvgRenderer svg(QString::fromLatin1(kPictureFile));
                     // The image holds device pixels, e.g. 2000 x 1180 at ratio 2, while the ratio
                     // set on it makes it paint as 1000 x 590 logical pixels.
                     QImage image(QSize(kPictureWidth, kPictureHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
                     image.setDevicePixelRatio(ratio);
                     image.fill(Qt::transparent);
                     QPainter p(&image);
                     // The render target is in logical coordinates; the painter scales it to the
                     // image's device pixels.
                     svg.render(&p, QRectF(0, 0, kPictureWidth, kPictureHeight));
                     return image;
                 }).share();
    setObjectName(QStringLiteral("WelcomeScreen"));
    // Both tables are indexed by the same i that spotClicked emits, so their order has to follow
    // the Spot enum.
    static const char* const kCaptions[] = {"New Project", "Open Project", "Parameter Overview", "Help and Documents"};
    static const char* const kHints[] = {"Start a new project", "Open an existing project", "Parameter Overview",
                                         "View Help Documents"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("WelcomeHotSpot"));
        b->setAccessibleName(QString::fromLatin1(kCaptions[i]));
        b->setToolTip(QString::fromLatin1(kHints[i]));
        b->setStatusTip(QString::fromLatin1(kHints[i]));
        b->setCursor(Qt::PointingHandCursor);
        // A flat button draws no raised frame over the picture beneath it.
        b->setFlat(true);
        b->setFixedSize(kSpotSize);
        // i is captured by value, so each button emits its own index.
        connect(b, &QPushButton::clicked, this, [this, i] { Q_EMIT spotClicked(i); });
        m_spots[static_cast<std::size_t>(i)] = b;
    }
    m_webLink = new QLabel(this);
    m_webLink->setObjectName(QStringLiteral("WelcomeWebLink"));
    // %1 becomes the site address; setOpenExternalLinks below lets the label open it in the
    // browser itself.
    m_webLink->setText(QStringLiteral("<a href=\"%1\" style=\"color:#cfe2f5\">Visit us on the web</a>").arg(kMakerWebSite));
    m_webLink->setToolTip(kMakerWebSite);
    m_webLink->setOpenExternalLinks(true);
    // Sized to its text now, because placeSpots right-aligns the link by its width.
    m_webLink->adjustSize();
}

std::array<QPoint, 4> WelcomeScreen::hotSpotPositions(QSize area)
{
    // left = Round((W - 1000) / 2 + 669), computed in halves so that .5 goes to the even side.
    const int left = roundHalvesToEven(area.width() - kPictureWidth + 2 * kSpotLeft);
    std::array<QPoint, 4> out{};
    // Example: a 1281 x 768 screen gives left = roundHalvesToEven(1281 - 1000 + 1338 = 1619) =
    // 810, since 809.5 goes to the even 810, and the first top = (768 - 590 + 354) / 2 = 266.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = QPoint(left, roundHalvesToEven(area.height() - kPictureHeight + 2 * kSpotTops[i]));
    return out;
}

void WelcomeScreen::placeSpots()
{
    // The spots use the rounded positions, but the web link below uses the truncated origin that
    // paintEvent also uses, so it lines up with the picture as it is drawn.
    const auto pos = hotSpotPositions(size());
    for (std::size_t i = 0; i < pos.size(); ++i)
        m_spots[i]->move(pos[i]);
    const QPoint origin((width() - kPictureWidth) / 2, (height() - kPictureHeight) / 2);
    // Right-aligned to the spots' right edge (669 + 300 = 969 in picture coordinates), at picture
    // height 430.
    m_webLink->move(origin + QPoint(kSpotLeft + kSpotSize.width() - m_webLink->width(), 430));
}

QSize WelcomeScreen::minimumSizeHint() const
{
    // The spots' right edge, (W - 1000) / 2 + 669 + 300, and the web link's bottom edge,
    // (H - 590) / 2 + 430 + its height, inside the screen (plus a pixel for the rounding).
    const int right = kSpotLeft + kSpotSize.width();
    // Uses the link's size hint, not its current height, so the result does not depend on whether
    // the link has been laid out yet.
    const int bottom = 430 + m_webLink->sizeHint().height();
    // Example: right = 969 gives width 2 * 969 - 1000 + 1 = 939; a link 20 pixels high gives
    // bottom = 450 and height 900 - 590 + 1 = 311.
    return {2 * right - kPictureWidth + 1, 2 * bottom - kPictureHeight + 1};
}

void WelcomeScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Runs after the base handling, so size() already holds the new size.
    placeSpots();
}

void WelcomeScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The edges of the picture continue into the rest of the screen.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x0d, 0x2a, 0x4a));
    g.setColorAt(1, QColor(0x1d, 0x5a, 0x92));
    p.fillRect(rect(), g);
    // The same truncated origin as in placeSpots, so the picture and the web link share one
    // offset.
    const QRectF target((width() - kPictureWidth) / 2, (height() - kPictureHeight) / 2, kPictureWidth, kPictureHeight);
    // get() blocks until the background render is done if it has not finished yet; a window on a
    // screen of another ratio skips the image and renders the vector picture directly.
    if (m_prepared.valid() && qFuzzyCompare(devicePixelRatioF(), m_preparedRatio)) {
        p.drawImage(target.topLeft(), m_prepared.get());
        return;
    }
    // The fallback renderer is created on first need and kept, so later paints do not load the
    // file again.
    if (!m_picture)
        m_picture = std::make_unique<QSvgRenderer>(QString::fromLatin1(kPictureFile));
    m_picture->render(&p, target);
}

// =============================================================================================
ParametersScreen::ParametersScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ParametersScreen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Shown until setOverview() is called, and deleted there on the first call.
    m_placeholder = new QLabel(QStringLiteral("Parameter overview: not available yet"), this);
    m_placeholder->setObjectName(QStringLiteral("OverviewPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_placeholder);
}

void ParametersScreen::setOverview(QWidget* overview)
{
    // The placeholder is deleted at once and never comes back, even if a later call passes null.
    if (m_placeholder) {
        m_layout->removeWidget(m_placeholder);
        delete m_placeholder;
        m_placeholder = nullptr;
    }
    // m_overview is a QPointer, so an overview destroyed elsewhere reads as null here and is
    // skipped; a live one is deleted after control returns to the event loop.
    if (m_overview) {
        m_layout->removeWidget(m_overview);
        m_overview->deleteLater();
    }
    m_overview = overview;
    // Stretch 1 gives the overview all the spare vertical space; null just leaves the layout
    // empty.
    if (overview)
        m_layout->addWidget(overview, 1);
}

void ParametersScreen::setSearchText(const QString& text)
{
    // Stored and emitted on every call, even when the text is unchanged, so connected listeners
    // re-filter each time.
    m_searchText = text;
    Q_EMIT searchTextChanged(text);
}

// =============================================================================================
namespace {
// Layout of the terminal drawing, shared by the painting and the buttons placed on it.
constexpr int kDrawingWidth = 720;
// All values are pixels in the drawing's own coordinates, which setFixedSize makes match the
// widget.
constexpr int kDrawingHeight = 530;
constexpr int kStripLeft = 390;
constexpr int kStripRight = 705;
constexpr int kPrgLeft = 640;
constexpr int kRowHeight = 27;
constexpr int kHeaderHeight = 30;

// A header row is drawn bold and kHeaderHeight tall; the others are kRowHeight tall, and if kind
// >= 0 they get a "Prg." button that reports kind and tag.
struct TerminalRow {
    const char* text;
    bool header;
    int kind; // -1 no button, else TerminalDrawing::Terminal
    // Which terminal of its kind the row is, e.g. 3 for Input #3; the tachometer's tag is 0.
    int tag;
};
// The order here is the order of the rows from top to bottom.
constexpr TerminalRow kRows[] = {
    {"Control Power", true, -1, 0},
    {"120VAC control power (240VAC optional)", false, -1, 0},
    {"Digital Inputs", true, -1, 0},
    {"Input #1   TCB fault", false, 0, 1},
    {"Input #2   External input", false, 0, 2},
    {"Input #3   Dual ramp", false, 0, 3},
    {"Input #4   Thermostat", false, 0, 4},
    {"Analog Outputs (4 - 20 mA)", true, -1, 0},
    {"Analog Output #1", false, 1, 1},
    {"Analog Output #2", false, 1, 2},
    {"Tachometer", true, -1, 0},
    {"Tachometer input (4 - 20 mA)", false, 2, 0},
    {"Output Relays", true, -1, 0},
    {"Relays 1 to 8: Pages 4 and 5", false, -1, 0},
};
constexpr int kStripTop = 46;

template <typename F>
void forEachRow(F f)
{
    // Rows start 8 pixels below the strip's top edge. Example: the first header is at y = 54 with
    // h = 30, the next row at 84 with h = 27; the five headers and nine rows end at 54 + 150 + 243
    // = 447.
    int y = kStripTop + 8;
    for (const TerminalRow& r : kRows) {
        const int h = r.header ? kHeaderHeight : kRowHeight;
        f(r, y, h);
        y += h;
    }
}

const QColor kInk(0x2c, 0x3e, 0x50);
const QColor kCopper(0xc8, 0x8a, 0x2a);
} // namespace

TerminalDrawing::TerminalDrawing(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TerminalDrawing"));
    setFixedSize(kDrawingWidth, kDrawingHeight);
    forEachRow([this](const TerminalRow& r, int y, int h) {
        if (r.kind < 0)
            return;
        // Seven buttons come from this table: four digital inputs, two analog outputs and the
        // tachometer.
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("PrgButton"));
        b->setText(QStringLiteral("Prg."));
        // These properties are what VisualScreen::terminalButton() matches on later.
        b->setProperty("terminalKind", r.kind);
        b->setProperty("terminalTag", r.tag);
        b->setToolTip(QStringLiteral("Show the parameters of this terminal"));
        b->setCursor(Qt::PointingHandCursor);
        // Centred in its row: a 27-pixel row puts the 22-pixel button 2 pixels down, just right of
        // the terminal text, which stops at kPrgLeft - 4.
        b->setGeometry(kPrgLeft, y + (h - 22) / 2, 54, 22);
        const auto kind = static_cast<Terminal>(r.kind);
        // Copied into locals so the lambda captures values rather than the table row it was
        // handed.
        const int tag = r.tag;
        connect(b, &QToolButton::clicked, this, [this, kind, tag] { Q_EMIT terminalClicked(kind, tag); });
    });
    m_fla = new QToolButton(this);
    m_fla->setObjectName(QStringLiteral("MotorFlaButton"));
    m_fla->setText(QStringLiteral("F01 Motor FLA"));
    m_fla->setProperty("tag", 1);
    m_fla->setToolTip(QStringLiteral("Click here to view or modify setting"));
    m_fla->setCursor(Qt::PointingHandCursor);
    // Placed beside the motor circle, which spans x 157 to 229, at the height of the painted
    // "Motor" label.
    m_fla->setGeometry(238, 452, 120, 30);
    connect(m_fla, &QToolButton::clicked, this, &TerminalDrawing::motorFlaClicked);
}

QSize TerminalDrawing::sizeHint() const { return {kDrawingWidth, kDrawingHeight}; }

void TerminalDrawing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xfb, 0xfc, 0xfd));
    p.setPen(QPen(QColor(0xd5, 0xdd, 0xe6), 1));
    // Shrunk by one pixel so the right and bottom border lines fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    QFont bold = font();
    bold.setBold(true);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.9);

    // Power section: line terminals, the starter, load terminals, the motor.
    const int xs[3] = {80, 165, 250};
    // Each phase column is a 56-pixel terminal box at xs[i], so its wire runs at x + 28.
    const char* const line[3] = {"R/L1", "S/L2", "T/L3"};
    const char* const load[3] = {"U/T1", "V/T2", "W/T3"};
    p.setFont(bold);
    p.setPen(kInk);
    p.drawText(QRect(20, 10, 340, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Power Input"));
    p.setPen(QPen(kCopper, 3));
    // Wire segments: above the line terminals (36 to 58), from the line terminals to the starter
    // body (88 to 110), and from the body to the load terminals (330 to 352).
    for (int x : xs) {
        p.drawLine(x + 28, 36, x + 28, 58);
        p.drawLine(x + 28, 88, x + 28, 110);
        p.drawLine(x + 28, 330, x + 28, 352);
    }
    for (int i = 0; i < 3; ++i) {
        // y = 58 is the line terminal row and y = 352 the load row; the label is chosen by which
        // row is drawn.
        for (int y : {58, 352}) {
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(0xe8, 0xec, 0xf1));
            p.drawRoundedRect(QRect(xs[i], y, 56, 30), 4, 4);
            p.setPen(kInk);
            p.drawText(QRect(xs[i], y, 56, 30), Qt::AlignCenter, QString::fromLatin1(y == 58 ? line[i] : load[i]));
        }
    }
    // The starter body: per phase an anti-parallel thyristor pair with a bypass contact around it.
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(0xdf, 0xe6, 0xee));
    // The body spans x 50 to 336 and y 110 to 330, which the wire segments above meet.
    p.drawRoundedRect(QRect(50, 110, 286, 220), 8, 8);
    p.setFont(bold);
    p.drawText(QRect(50, 116, 286, 22), Qt::AlignCenter, QStringLiteral("ZRV Soft Starter"));
    for (int i = 0; i < 3; ++i) {
        const int cx = xs[i] + 28;
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(Qt::NoBrush);
        // Leads from the body's top and bottom edges to a box from y 180 to 224 that holds the
        // thyristor pair.
        p.drawLine(cx, 110, cx, 180);
        p.drawLine(cx, 224, cx, 330);
        p.drawLine(cx - 10, 180, cx + 10, 180);
        p.drawLine(cx - 10, 224, cx + 10, 224);
        p.drawLine(cx - 10, 180, cx - 10, 224);
        p.drawLine(cx + 10, 180, cx + 10, 224);
        QPainterPath downward; // conducts top to bottom
        downward.moveTo(cx - 16, 194);
        downward.lineTo(cx - 4, 194);
        downward.lineTo(cx - 10, 206);
        downward.closeSubpath();
        QPainterPath upward;
        upward.moveTo(cx + 4, 210);
        upward.lineTo(cx + 16, 210);
        upward.lineTo(cx + 10, 198);
        upward.closeSubpath();
        p.setBrush(QColor(0x2f, 0x6f, 0xb5));
        p.drawPath(downward);
        p.drawPath(upward);
        p.drawLine(cx - 16, 206, cx - 4, 206);
        p.drawLine(cx + 4, 198, cx + 16, 198);
        // bypass contact in parallel
        p.setBrush(Qt::NoBrush);
        // The bypass leaves the lead at y 160, goes right 26 pixels and down; the slanted blade
        // ends 4 pixels short of the lower part, which starts at y 212, so the contact is drawn
        // open before it returns to the lead at y 244.
        p.drawLine(cx, 160, cx + 26, 160);
        p.drawLine(cx + 26, 160, cx + 26, 190);
        p.drawLine(cx + 26, 190, cx + 34, 208);
        p.drawLine(cx + 26, 212, cx + 26, 244);
        p.drawLine(cx + 26, 244, cx, 244);
    }
    p.setFont(small);
    p.setPen(kInk);
    p.drawText(QRect(50, 272, 286, 18), Qt::AlignCenter, QStringLiteral("Thyristor (SCR) pairs"));
    p.drawText(QRect(50, 290, 286, 18), Qt::AlignCenter, QStringLiteral("with bypass contactor"));

    // Motor.
    p.setPen(QPen(kCopper, 3));
    p.setBrush(Qt::NoBrush);
    for (int x : xs)
        p.drawLine(x + 28, 382, 193, 432);
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(0x8f, 0xa9, 0xc2));
    p.drawEllipse(QPoint(193, 466), 36, 36);
    p.setFont(bold);
    p.setPen(Qt::white);
    // This rectangle is the circle's bounding box (centre 193, 466, radius 36), so the text is
    // centred in the circle.
    p.drawText(QRect(157, 430, 72, 72), Qt::AlignCenter, QStringLiteral("M\n3~"));
    p.setFont(font());
    p.setPen(kInk);
    p.drawText(QRect(20, 452, 120, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Motor"));

    // Control terminal strip.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0xf2, 0xf5, 0xf8));
    int bottom = 0;
    // A first pass only finds the bottom of the last row (447), so the strip's box can be sized
    // before any row is drawn.
    forEachRow([&](const TerminalRow&, int y, int h) { bottom = y + h; });
    // The box ends 8 pixels below the last row, matching the 8-pixel offset above the first.
    p.drawRoundedRect(QRect(kStripLeft, kStripTop, kStripRight - kStripLeft, bottom - kStripTop + 8), 6, 6);
    p.setFont(bold);
    p.drawText(QRect(kStripLeft, 10, kStripRight - kStripLeft, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Control Terminals"));
    forEachRow([&](const TerminalRow& r, int y, int h) {
        if (r.header) {
            p.setFont(bold);
            p.setPen(QColor(0x1c, 0x4a, 0x7e));
            // Headers are aligned to the bottom of their taller row, so they sit close to the rows
            // under them.
            p.drawText(QRect(kStripLeft + 12, y, kStripRight - kStripLeft - 24, h), Qt::AlignLeft | Qt::AlignBottom,
                       QString::fromLatin1(r.text));
            return;
        }
        // a screw terminal, then its text
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0xc9, 0xd3, 0xdd));
        p.drawRect(QRect(kStripLeft + 14, y + 6, 16, 16));
        p.drawLine(kStripLeft + 17, y + 19, kStripLeft + 27, y + 9);
        p.setFont(font());
        p.setPen(kInk);
        // Text in a row with a button stops 4 pixels before the button; e.g. it runs from x 428 to
        // 636, a width of 208.
        const int right = r.kind < 0 ? kStripRight - 8 : kPrgLeft - 4;
        p.drawText(QRect(kStripLeft + 38, y, right - kStripLeft - 38, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(r.text));
    });
}

namespace {
// Fills a screen with a frameless scroll area and returns the page inside it, so that a small
// window scrolls instead of squeezing the screen's layout.
QWidget* scrolledContent(QWidget* screen, const QString& name)
{
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(screen);
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the page grows with the viewport, but it never shrinks below its
    // minimum size, so a smaller window gets scroll bars.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(name);
    scroll->setWidget(content);
    // The page has no layout yet; the caller gives it one.
    return content;
}
} // namespace

VisualScreen::VisualScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VisualScreen"));
    QWidget* content = scrolledContent(this, QStringLiteral("VisualContent"));

    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(18);

    auto* left = new QVBoxLayout();
    left->setSpacing(6);
    static const char* const kSteps[3][2] = {
        {"Step 1:", "Connect R/L1, S/L2, and T/L3 to power input and connect motor to U/T1, V/T2 and W/T3."},
        {"Step 2:", "Connect control wires and 120VAC control power. (240VAC Optional)"},
        {"Step 3:", "Program motor FLA (F001)."},
    };
    auto* steps = new QGridLayout();
    steps->setHorizontalSpacing(8);
    steps->setVerticalSpacing(2);
    for (int i = 0; i < 3; ++i) {
        auto* k = new QLabel(QString::fromLatin1(kSteps[i][0]), content);
        k->setObjectName(QStringLiteral("StepCaption"));
        auto* t = new QLabel(QString::fromLatin1(kSteps[i][1]), content);
        t->setWordWrap(true);
        // Top-aligned so the caption lines up with the first line of its wrapped text.
        steps->addWidget(k, i, 0, Qt::AlignTop);
        steps->addWidget(t, i, 1);
    }
    steps->setColumnStretch(1, 1);
    left->addLayout(steps);
    auto* note = new QLabel(QStringLiteral("Click buttons for additional information or to program terminal."), content);
    note->setObjectName(QStringLiteral("VisualNote"));
    left->addWidget(note);
    m_drawing = new TerminalDrawing(content);
    left->addWidget(m_drawing, 0, Qt::AlignLeft | Qt::AlignTop);
    left->addStretch(1);
    auto* leftBox = new QWidget(content);
    leftBox->setLayout(left);
    // The drawing is already fixed at 720 pixels by its constructor; fixing the column to that
    // width makes the step texts wrap there instead of widening the column.
    leftBox->setFixedWidth(m_drawing->width());
    h->addWidget(leftBox, 0, Qt::AlignTop);

    auto* pages = new QGroupBox(QStringLiteral("Parameter Pages"), content);
    pages->setObjectName(QStringLiteral("ParameterPagesBox"));
    auto* grid = new QGridLayout(pages);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Page n goes into row n - 1, and labels and buttons are appended in page order, so index page
    // - 1 in either list is that page.
    for (int n = 1; n <= kPages; ++n) {
        auto* l = new QLabel(pageTitle(n), pages);
        auto* b = new QPushButton(QStringLiteral("View Parameter Group"), pages);
        b->setProperty("tag", n);
        b->setObjectName(QStringLiteral("PageGroupButton"));
        b->setCursor(Qt::PointingHandCursor);
        grid->addWidget(l, n - 1, 0);
        grid->addWidget(b, n - 1, 1);
        connect(b, &QPushButton::clicked, this, [this, n] { Q_EMIT pageClicked(n); });
        m_pageLabels << l;
        m_pageButtons << b;
    }
    grid->setColumnStretch(0, 1);
    // The stretch row below the last page keeps the rows packed at the top.
    grid->setRowStretch(kPages, 1);
    h->addWidget(pages, 0, Qt::AlignTop);
    // The trailing stretch keeps both columns at the left when the window is wide.
    h->addStretch(1);

    // Signal-to-signal connections, so users of the screen need not reach into the drawing.
    connect(m_drawing, &TerminalDrawing::terminalClicked, this, &VisualScreen::terminalClicked);
    connect(m_drawing, &TerminalDrawing::motorFlaClicked, this, &VisualScreen::motorFlaClicked);
    // Must come after the page lists are filled, since it hides the last page's label and button.
    setFactoryMode(false);
}

QString VisualScreen::pageTitle(int page)
{
    static const char* const kTitles[kPages] = {
        "Page 1: Basic Configuration",          "Page 2: Starter Configuration",
        "Page 3: Phase and Ground Settings",    "Page 4: Relay Assignments",
        "Page 5: Relay Configuration",          "Page 6: User I/O Configuration",
        "Page 7: Custom Acceleration Curve",    "Page 8: Overload Curve Configuration",
        "Page 9: RTD Configuration",            "Page 10: Security Set Password",
        "Page 11: Communications",              "Page 12: System Setpoints",
        "Page 13: Calibration and Service",
    };
    // Out-of-range pages, e.g. 0 or 14, give an empty string.
    return page >= 1 && page <= kPages ? QString::fromLatin1(kTitles[page - 1]) : QString();
}

void VisualScreen::setFactoryMode(bool on)
{
    // Index kPages - 1 is page 13.
    m_pageButtons.value(kPages - 1)->setVisible(on);
    m_pageLabels.value(kPages - 1)->setVisible(on);
}

QToolButton* VisualScreen::terminalButton(TerminalDrawing::Terminal kind, int tag) const
{
    // findChildren searches all descendants by default; the motor FLA button has another object
    // name, so it is never returned.
    const auto buttons = m_drawing->findChildren<QToolButton*>(QStringLiteral("PrgButton"));
    for (QToolButton* b : buttons)
        if (b->property("terminalKind").toInt() == static_cast<int>(kind) && b->property("terminalTag").toInt() == tag)
            return b;
    // Reached when no button matches, e.g. (Tachometer, 1), since the tachometer row has tag 0.
    return nullptr;
}

// =============================================================================================
HelpScreen::HelpScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpScreen"));
    QWidget* content = scrolledContent(this, QStringLiteral("HelpContent"));

    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(40, 24, 40, 24);
    v->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Help and Documentation"), content);
    title->setObjectName(QStringLiteral("ScreenTitle"));
    v->addWidget(title);

    struct Entry {
        const char* caption;
        const char* text;
        const char* icon;
    };
    // The row order has to follow HelpScreen::Item, because each button emits its row and
    // button(Item) reads m_buttons by that index.
    static const Entry kEntries[] = {
        {"Program Help", "Detailed document explaining on how to use this program.", ":/icons/help.svg"},
        {"ZRV Brochure", "ZRV Sales brochure.", ":/icons/pdf.svg"},
        {"ZRV User Manual (1 - 7.2kV)", "ZRV User Programming Manual.", ":/icons/pdf.svg"},
        {"ZRV User Manual (10 - 13.8kV)", "ZRV User Programming Manual.", ":/icons/pdf.svg"},
        {"Check for Update", "Check if an update of this software is available. (Requires internet connection).",
         ":/icons/update.svg"},
    };
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const Entry& e : kEntries) {
        auto* b = new QToolButton(content);
        b->setObjectName(QStringLiteral("HelpItemButton"));
        b->setText(QString::fromLatin1(e.caption));
        b->setIcon(QIcon(QString::fromLatin1(e.icon)));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setToolTip(QString::fromLatin1(e.text));
        b->setCursor(Qt::PointingHandCursor);
        // Expanding width lets the buttons fill column 0, which is at least 340 pixels wide.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* d = new QLabel(QString::fromLatin1(e.text), content);
        d->setObjectName(QStringLiteral("HelpItemText"));
        d->setWordWrap(true);
        grid->addWidget(b, row, 0);
        grid->addWidget(d, row, 1);
        // row keeps increasing, so the lambda captures this copy of it.
        const int item = row;
        connect(b, &QToolButton::clicked, this, [this, item] { Q_EMIT itemClicked(item); });
        m_buttons << b;
        ++row;
    }
    grid->setColumnMinimumWidth(0, 340);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addSpacing(16);
    m_welcome = new QToolButton(content);
    m_welcome->setObjectName(QStringLiteral("GotoWelcome"));
    m_welcome->setIcon(QIcon(QStringLiteral(":/icons/welcome.svg")));
    m_welcome->setIconSize(QSize(48, 48));
    m_welcome->setText(QStringLiteral("Goto Welcome Menu"));
    m_welcome->setToolTip(QStringLiteral("Goto Welcome Menu"));
    m_welcome->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_welcome->setAutoRaise(true);
    m_welcome->setCursor(Qt::PointingHandCursor);
    v->addWidget(m_welcome, 0, Qt::AlignLeft);
    // The stretch pushes the entries and the welcome button to the top of the page.
    v->addStretch(1);
    connect(m_welcome, &QToolButton::clicked, this, &HelpScreen::welcomeClicked);
}

} // namespace zrv
