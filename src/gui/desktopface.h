// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's desktop face: an ordinary framed window, titled "modcalc", whose form (the
// 320x240 form with its fields, captions, keypad and log) grows with the window. (The device face
// is the form itself, frameless; "face" names only these two ways of showing the window.)
//  - ScaledForm holds the form and lays it out at the largest scale that fits, keeping its 4:3
//    proportions, centred: every widget's geometry and the form's font are the form's own times
//    the scale, so a click lands on the very button it would at 320x240.
//  - DesktopWindow puts a ScaledForm into the window and adds what a desktop window needs: the
//    zoom keys (Ctrl+Plus, Ctrl+Minus, Ctrl+0) and the size and place remembered in the settings
//    (QSettings: ~/.config/modcalc/modcalc.conf).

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

class DesktopWindow : public QObject
{
    Q_OBJECT

public:
    // The sizes the zoom keys step through, as multiples of the form's size.
    static constexpr std::array<double, 7> zoomSteps {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0};

    // Makes window the desktop window around form, the window's central widget until now.
    DesktopWindow(QMainWindow *window, QWidget *form);

    ScaledForm *scaledForm() const { return m_scaled; }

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
};
