// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's desktop face: an ordinary framed window, titled "modcalc", laid out for a
// desktop from the 320x240 form's widgets. (The device face is the form itself, frameless; "face"
// names only these two ways of showing the window.) DesktopWindow puts the form, scaled
// (ScaledForm), into the window's central widget (DesktopArea) and adds what a desktop window
// needs: the zoom keys (Ctrl+Plus, Ctrl+Minus, Ctrl+0), a side panel beside the form (the
// history of presses) shown when the window is wide enough and toggled by Ctrl+H, and the zoom,
// size, place and panel remembered in the settings (QSettings: ~/.config/modcalc/modcalc.conf).

#include <QObject>

#include <array>

// Included, not only declared: callers go on to use what scaledForm() and area() return.
#include "desktoparea.h"
#include "scaledform.h"

class QMainWindow;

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
    // Keeps the window's zoom, size and place, and whether the side panel is wanted, in the
    // settings.
    void save() const;

    void zoomIn();
    void zoomOut();
    void resetZoom();
    // Lays the form out at this zoom, in a window of the size the zoom opens at.
    void zoomTo(double zoom);

private:
    QMainWindow *m_window;
    ScaledForm *m_scaled = nullptr;
    DesktopArea *m_area = nullptr;
};
