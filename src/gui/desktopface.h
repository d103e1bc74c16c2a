// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's desktop face: an ordinary framed window, titled "modcalc", whose form (the
// 320x240 form with its fields, captions, keypad and log) grows with the window. (The device face
// is the form itself, frameless; "face" names only these two ways of showing the window.)
//  - ScaledForm holds the form and lays it out at the largest scale that fits, keeping its 4:3
//    proportions, centred: every widget's geometry and the form's font are the form's own times
//    the scale, so a click lands on the very button it would at 320x240.
//  - DesktopWindow puts a ScaledForm into the window and adds what a desktop window needs: the
//    zoom keys (Ctrl+Plus, Ctrl+Minus, Ctrl+0), a side panel beside the form (the history of
//    presses) shown when the window is wide enough and toggled by Ctrl+H, and the size, place and
//    panel remembered in the settings (QSettings: ~/.config/modcalc/modcalc.conf).

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <vector>

class QMainWindow;

class ScaledForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize formSize {320, 240};

    // Takes form (a widget laid out at formSize by absolute geometry) as its only child.
    explicit ScaledForm(QWidget *form, QWidget *parent = nullptr);

    double scale() const { return m_scale; }
    QSize sizeHint() const override { return formSize; }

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
    QWidget *m_form;
    QFont m_formFont;
    std::vector<Placed> m_placed;
    double m_scale = 1.0;
};

// The window's central widget on the desktop: the scaled form, and the side panel at its right
// when there is room for it (the form keeps its 4:3 at the window's height, and at least
// minSideWidth pixels are left).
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
    // The side panel's width at this height, when the window is to make room for it.
    int sideWidthFor(int height) const;
    // The form's width at this height.
    static int formWidthFor(int height);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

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

    // The zoom a first start opens at (and Ctrl+0 returns to): 2 on a screen at least 960
    // logical pixels high, else 1.
    static double defaultZoom(int screenHeight);

    // The window's size and place from the settings, or the default zoom on a first start.
    void restore();
    // Keeps the window's size and place in the settings.
    void save() const;

    void zoomIn();
    void zoomOut();
    void resetZoom();

private:
    void zoomTo(double zoom);

    QMainWindow *m_window;
    ScaledForm *m_scaled;
    DesktopArea *m_area;
};
