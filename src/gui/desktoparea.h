// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's central widget on the desktop: the scaled form, and the side panel (the history
// of presses) at its right when it is wanted and there is room for it (the form keeps what its
// zoom needs, and at least minSideWidth pixels are left). The two stand in a splitter: the
// panel opens as wide as its size hint asks (the history's widest row) and the user may widen
// it; the width chosen so is kept (state(), setState()) while the window is resized.

#include <QByteArray>
#include <QWidget>

class QSplitter;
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
    // The side panel's least width at a zoom, when the window is to make room for it.
    static int sideWidth(double zoom);
    // The width the side panel opens with at a zoom: its least width, or what the panel asks
    // for (its rows whole), or the width the user chose.
    int openingSideWidth(double zoom) const;
    QSplitter *splitter() const { return m_splitter; }
    // Whether the user dragged the panel to a width of their own.
    bool sideWidthChosen() const { return m_chosenWidth > 0; }
    // The splitter's state with the width the user gave the panel, and back.
    QByteArray state() const;
    void setState(const QByteArray &state);
    // Lays the form and the side out again (after the zoom changed).
    void place();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ScaledForm *m_form;
    QWidget *m_side = nullptr;
    QSplitter *m_splitter;
    bool m_sideWanted = true;
    int m_chosenWidth = 0; // the panel's width as the user dragged it, 0: none chosen
};
