// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's central widget on the desktop: the scaled form, and the side panel (the history
// of presses) at its right when it is wanted and there is room for it (the form keeps what its
// zoom needs, and at least minSideWidth pixels are left).

#include <QWidget>

class ScaledForm;

class DesktopArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minSideWidth = 200;

    DesktopArea(ScaledForm *form, QWidget *parent = nullptr);

    QWidget *side() const { return m_side; }
    void setSide(QWidget *side);
    bool sideWanted() const { return m_sideWanted; }
    // Whether the side panel is laid out beside the form (wanted, and the room is there), whether
    // or not the window is on the screen.
    bool sideShown() const { return m_side && !m_side->isHidden(); }
    void setSideWanted(bool wanted);
    // The side panel's width at a zoom, when the window is to make room for it.
    static int sideWidth(double zoom);
    // Lays the form and the side out again (after the zoom changed).
    void place();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ScaledForm *m_form;
    QWidget *m_side = nullptr;
    bool m_sideWanted = true;
};
