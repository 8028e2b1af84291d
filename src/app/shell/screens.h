#pragma once
// The four screens of the main window: Welcome, Parameters (the overview's home), Visual, Help.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSvgRenderer>
#include <QWidget>
#include <array>
#include <future>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zrv {

enum class Screen : int { Welcome = 0, Parameters = 1, Visual = 2, Help = 3 };

// Rounds a value known in halves to the nearest whole number, halves to the even neighbour.
// half2 is twice the value, so the arithmetic stays exact.
int roundHalvesToEven(int half2);

// ---------------------------------------------------------------------------------------------
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 1000;
    static constexpr int kPictureHeight = 590;
    static constexpr int kSpotLeft = 669;
    static constexpr std::array<int, 4> kSpotTops{177, 233, 286, 346};
    static constexpr QSize kSpotSize{300, 44};

    enum Spot { NewProject = 0, OpenProject = 1, ParameterOverview = 2, HelpDocuments = 3 };

    explicit WelcomeScreen(QWidget* parent = nullptr);
    // The smallest size at which every hot spot and the web link lie inside the screen; a
    // smaller window scrolls it.
    QSize minimumSizeHint() const override;

    // Top-left corners of the four hot spots for a screen of this size.
    static std::array<QPoint, 4> hotSpotPositions(QSize area);
    QPushButton* hotSpot(Spot s) const { return m_spots[s]; }
    QLabel* webLink() const { return m_webLink; }

Q_SIGNALS:
    void spotClicked(int spot);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeSpots();
    // The picture is drawn once, beside the rest of the start-up, at the screen's pixel ratio;
    // a screen of another ratio draws it itself.
    std::shared_future<QImage> m_prepared;
    qreal m_preparedRatio = 1.0;
    std::unique_ptr<QSvgRenderer> m_picture;
    std::array<QPushButton*, 4> m_spots{};
    QLabel* m_webLink = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The home of the parameter overview. Until the overview is put in, it says that it is missing.
class ParametersScreen : public QWidget {
    Q_OBJECT
public:
    explicit ParametersScreen(QWidget* parent = nullptr);

    // The layout the overview goes into; setOverview() replaces the placeholder note.
    QVBoxLayout* overviewLayout() const { return m_layout; }
    void setOverview(QWidget* overview);
    QWidget* overview() const { return m_overview; }

    // The overview's search box. Until the overview exists the text is only kept.
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

Q_SIGNALS:
    // The overview connects to these: filter by text at once, or select page n (1 to 13).
    void searchTextChanged(const QString& text);
    void pageRequested(int page);

private:
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_placeholder = nullptr;
    QPointer<QWidget> m_overview;
    QString m_searchText;
};

// ---------------------------------------------------------------------------------------------
// The drawing of the starter's terminals with the "Prg." buttons placed on it.
class TerminalDrawing : public QWidget {
    Q_OBJECT
public:
    enum class Terminal { DigitalInput, AnalogOutput, Tachometer };
    explicit TerminalDrawing(QWidget* parent = nullptr);
    QToolButton* motorFlaButton() const { return m_fla; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void terminalClicked(zrv::TerminalDrawing::Terminal kind, int tag);
    void motorFlaClicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QToolButton* m_fla = nullptr;
};

class VisualScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 13;
    explicit VisualScreen(QWidget* parent = nullptr);

    // Page titles beside the "View Parameter Group" buttons, page 1 to 13.
    static QString pageTitle(int page);
    QPushButton* pageButton(int page) const { return m_pageButtons.value(page - 1); }
    QLabel* pageLabel(int page) const { return m_pageLabels.value(page - 1); }
    // Page 13 (calibration and service) is for factory mode only.
    void setFactoryMode(bool on);
    TerminalDrawing* drawing() const { return m_drawing; }
    // Finds the "Prg." button of a terminal.
    QToolButton* terminalButton(TerminalDrawing::Terminal kind, int tag) const;

Q_SIGNALS:
    void pageClicked(int page);
    void terminalClicked(zrv::TerminalDrawing::Terminal kind, int tag);
    void motorFlaClicked();

private:
    TerminalDrawing* m_drawing = nullptr;
    QList<QPushButton*> m_pageButtons;
    QList<QLabel*> m_pageLabels;
};

// ---------------------------------------------------------------------------------------------
class HelpScreen : public QWidget {
    Q_OBJECT
public:
    enum Item { ProgramHelp, Brochure, ManualLowVoltage, ManualHighVoltage, CheckForUpdate };
    explicit HelpScreen(QWidget* parent = nullptr);
    QToolButton* button(Item i) const { return m_buttons.value(i); }
    QToolButton* welcomeButton() const { return m_welcome; }

Q_SIGNALS:
    void itemClicked(int item);
    void welcomeClicked();

private:
    QList<QToolButton*> m_buttons;
    QToolButton* m_welcome = nullptr;
};

} // namespace zrv
