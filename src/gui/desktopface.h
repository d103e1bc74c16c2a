// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's desktop face: an ordinary framed window, titled "modcalc", laid out for a
// desktop from the 320x240 form's widgets. (The device face is the form itself, frameless; "face"
// names only these two ways of showing the window.)
//  - ScaledForm holds the form and lays its widgets out at a zoom: the fields, captions, keypad
//    and commands at the form's places and sizes times the zoom, the fields widened so that any
//    32-bit number shows whole (the controls right of a field move right with it), and the log
//    below the keypad taking all the rest of the window. A window smaller than the zoom needs
//    gets a smaller scale, so that nothing overlaps. The widgets are the form's own, so clicks
//    land on the real buttons.
//  - DesktopWindow puts a ScaledForm into the window and adds what a desktop window needs: the
//    zoom keys (Ctrl+Plus, Ctrl+Minus, Ctrl+0), a side panel beside the form (the history of
//    presses) shown when the window is wide enough and toggled by Ctrl+H, and the zoom, size,
//    place and panel remembered in the settings (QSettings: ~/.config/modcalc/modcalc.conf).

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <vector>

class QAbstractScrollArea;
class QLineEdit;
class QMainWindow;
class ScrollBarStyle;

class ScaledForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize formSize {320, 240};
    // The widest text a field must show whole: the longest 32-bit number.
    static const QString widestNumber;
    // The log's least height, in form pixels, when the window is made small.
    static constexpr int leastLogHeight = 40;

    // Takes form (a widget laid out at formSize by absolute geometry) as its only child.
    explicit ScaledForm(QWidget *form, QWidget *parent = nullptr);
    ~ScaledForm() override;

    // The zoom asked for (the zoom keys' steps); scale() is the one the widgets have, lower
    // when the widget is too small for the zoom.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double scale() const { return m_scale; }

    // The size this layout takes at a scale: the window a zoom opens at, and the least one it
    // lays out in without lowering the scale.
    QSize naturalSize(double scale) const;
    QSize leastSize(double scale) const;
    QSize sizeHint() const override { return naturalSize(m_zoom); }

signals:
    // The form has been laid out anew at this scale (texts may need fitting again).
    void rescaled(double scale);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placed
    {
        QPointer<QWidget> widget;
        QRect geometry; // in the form
    };
    QFont fontAt(double scale) const;
    // How much wider than scaled each field is at this scale.
    int fieldWidening(double scale) const;
    // x in the form, scaled, moved right by the widenings of the fields left of it.
    int placedX(int x, double scale, int widening) const;
    int topWidth(double scale) const;
    void relayout();

    QWidget *m_form;
    QFont m_formFont;
    std::vector<Placed> m_placed;
    std::vector<QRect> m_fields; // the fields' form geometries
    int m_formRight = 0; // the top part's right edge (a margin right of its widgets), in the form
    QPointer<QLineEdit> m_field;
    QPointer<QAbstractScrollArea> m_log;
    QRect m_logGeometry; // in the form
    ScrollBarStyle *m_barStyle = nullptr;
    double m_zoom = 1.0;
    double m_scale = 1.0;
};

// The window's central widget on the desktop: the form, and the side panel at its right when
// there is room for it (the form keeps what its zoom needs, and at least minSideWidth pixels are
// left).
class DesktopArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minSideWidth = 200;

    DesktopArea(ScaledForm *form, QWidget *parent = nullptr);

    ScaledForm *form() const { return m_form; }
    QWidget *side() const { return m_side; }
    void setSide(QWidget *side);
    bool sideWanted() const { return m_sideWanted; }
    void setSideWanted(bool wanted);
    // The side panel's width at the form's zoom, when the window is to make room for it.
    int sideWidth() const;
    // Lays the form and the side out again (after the zoom changed).
    void place();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ScaledForm *m_form;
    QWidget *m_side = nullptr;
    bool m_sideWanted = true;
};

class DesktopWindow : public QObject
{
    Q_OBJECT

public:
    // The sizes the zoom keys step through, as multiples of the form's size.
    static constexpr std::array<double, 7> zoomSteps {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0};

    // Makes window the desktop window around form, the window's central widget until now.
    DesktopWindow(QMainWindow *window, QWidget *form);

    ScaledForm *scaledForm() const { return m_scaled; }
    DesktopArea *area() const { return m_area; }
    // The panel beside the form (the window takes it); shown as the settings last had it.
    void setSidePanel(QWidget *panel);
    // Ctrl+H: hides a shown panel (the window gives its width back), or shows it, widening the
    // window when it has no room.
    void toggleSidePanel();

    // The zoom a first start opens at (and Ctrl+0 returns to): the largest step whose window
    // (320x240 times the zoom) takes at most two thirds of the screen's available height; 1
    // when none does.
    static double defaultZoom(int availableHeight);

    // The window's zoom, size and place from the settings, or the default zoom on a first start.
    void restore();
    // Keeps the window's zoom, size and place in the settings.
    void save() const;

    void zoomIn();
    void zoomOut();
    void resetZoom();
    // Lays the form out at this zoom, in a window of the size the zoom opens at.
    void zoomTo(double zoom);

private:
    QMainWindow *m_window;
    ScaledForm *m_scaled;
    DesktopArea *m_area;
};
