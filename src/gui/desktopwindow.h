// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's desktop face: an ordinary framed window, titled "modcalc", laid out for a
// desktop from the 320x240 form's widgets. (The device face is the form itself, frameless; "face"
// names only these two ways of showing the window.) DesktopWindow puts the form, scaled
// (ScaledForm), into the window's central widget (DesktopArea) and adds what a desktop window
// needs: the list of all the algorithms beside the calculate button, the zoom (Ctrl+Plus,
// Ctrl+Minus, Ctrl+0, the window's actions: windowactions.h), a side panel beside the form (the
// history of presses) shown when the window is wide enough and toggled by Ctrl+H, a size that
// stays inside the screen's available area below the menu bar, and the zoom, size, place and
// panel remembered in the settings (QSettings: ~/.config/modcalc/modcalc.conf).

#include <QObject>
#include <QRect>
#include <QSize>

#include <array>

// Included, not only declared: callers go on to use what scaledForm() and area() return.
#include "desktoparea.h"
#include "scaledform.h"

class QComboBox;
class QMainWindow;

class DesktopWindow : public QObject
{
    Q_OBJECT

public:
    // The sizes the zoom keys step through, as multiples of the form's size.
    static constexpr std::array<double, 7> zoomSteps {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0};
    // Room kept for the window's frame (title bar and borders) while the window manager has not
    // yet said how large it is.
    static constexpr QSize frameAllowance {8, 32};
    // The share of the available height a window opens with when its log rows take less.
    static constexpr int openingHeightPercent = 85;

    // Makes window the desktop window around form, the window's central widget until now.
    DesktopWindow(QMainWindow *window, QWidget *form);

    ScaledForm *scaledForm() const { return m_scaled; }
    DesktopArea *area() const { return m_area; }
    // The catalogue's algorithms by key, in the order n steps through them.
    QComboBox *algorithmList() const { return m_algorithms; }
    // Shows the catalogue's algorithm at index as the list's choice (the window selected it).
    void showAlgorithm(int index);

    // The panel beside the form (the window takes it); wanted when the settings last had it
    // shown, or have nothing on it.
    void setSidePanel(QWidget *panel);
    // The side panel asks for more width (a row longer than it shows came): it gets it from the
    // form's spare room, else the window widens for it as far as the available area allows
    // (moving left where the screen's edge is near). Not once the user has chosen its width.
    void fitSidePanel();
    // Ctrl+H: hides a shown panel (the window gives its width back), or shows it, widening the
    // window when it has no room (as far as the available area allows).
    void toggleSidePanel();

    // The part of the screen the window, frame included, stays inside: the screen's available
    // geometry unless set (an empty rectangle: no bound).
    QRect availableArea() const;
    void setAvailableArea(const QRect &area);

    // The size of the window at a zoom: the form with ScaledForm::openingLogRows rows of log, or
    // taller to take openingHeightPercent of the available height, with the side panel if it is
    // wanted; never larger than the available area.
    QSize openingSize(double zoom) const;
    // Whether the window can be laid out at zoom inside the available area: the top part and
    // the log's least height, and the side panel at its least width if it is wanted.
    bool fits(double zoom) const;
    // The zoom a first start opens at (and Ctrl+0 returns to): the largest step whose window
    // shows the opening log rows, with the side panel if it is wanted, inside the available
    // area; 1 when none does.
    double defaultZoom() const;

    // The window's zoom, size and place from the settings (the zoom lowered and the size shrunk
    // to fit this screen, widened for a side panel that was shown), or the default zoom on a
    // first start.
    void restore();
    // Keeps the window's zoom, size and place, and whether the side panel is shown, in the
    // settings.
    void save() const;

    // Ctrl+Plus: the next step, when the window fits at it.
    void zoomIn();
    void zoomOut();
    void resetZoom();
    // Lays the form out at this zoom, in a window of its opening size.
    void zoomTo(double zoom);

signals:
    // The user chose the catalogue's algorithm at index in the list.
    void algorithmChosen(int index);

protected:
    // Digits, "-" and Backspace typed while the list has the focus go to the active field.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Moves the window (of this size) back inside the available area when it leaves it; a
    // window inside stays where it is.
    void keepInside(const QSize &size);
    // The available area less the window's frame: the room for the window itself.
    QSize room() const;
    // The menu bar's height above the form, 0 without one.
    int menuHeight() const;
    // The side panel's width at zoom when it is wanted, else 0.
    int wantedSideWidth(double zoom) const;

    QMainWindow *m_window;
    ScaledForm *m_scaled = nullptr;
    DesktopArea *m_area = nullptr;
    QComboBox *m_algorithms = nullptr;
    QRect m_availableArea;
    bool m_availableAreaSet = false;
};
