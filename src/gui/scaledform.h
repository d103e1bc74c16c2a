// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 320x240 form laid out at a zoom, for the desktop face: the fields, captions and commands at
// the form's places and sizes times the zoom, the fields widened so that any 32-bit number shows
// whole (the controls right of a field move right with it), the ten digit keys packed together as
// a keypad of two rows at the left, and the log below the keypad taking all the rest of the
// window, its scroll bars as wide as the zoom makes the text. Widgets the desktop adds (the list
// of algorithms) are placed the same way. A window smaller than the zoom needs gets a smaller
// scale, so that nothing overlaps. The widgets are the form's own, so clicks land on the real
// buttons.

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class QAbstractScrollArea;
class QLineEdit;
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
    // Where the log starts, in form pixels: below the packed keypad.
    static constexpr int logTop = 146;
    // The rows of text the log shows in a window of the size a zoom opens at.
    static constexpr int openingLogRows = 15;

    // An x in form pixels, moved right by the widening of this many fields (those left of it).
    struct Edge
    {
        int x;
        int widenings;
    };
    // Where a widget goes, in form pixels: its left and right edges, its top and bottom.
    struct Placement
    {
        Edge left;
        Edge right;
        int top;
        int bottom;
    };

    // A length in form pixels at a scale, rounded to whole pixels.
    static int scaled(int length, double scale);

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
    // The log's height that shows this many rows of text at a scale.
    int logHeightFor(int rows, double scale) const;

    // Places widget (made a child of the form) on the desktop face; a form widget already placed
    // moves there.
    void place(QWidget *widget, const Placement &placement);

signals:
    // The form has been laid out anew at this scale (texts may need fitting again).
    void rescaled(double scale);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placed
    {
        QPointer<QWidget> widget;
        Placement placement;
    };
    QFont fontAt(double scale) const;
    // How much wider than scaled each field is at this scale.
    int fieldWidening(double scale) const;
    // The edge's x in the face at this scale and widening.
    static int placedX(Edge edge, double scale, int widening);
    // The edge at x in the form: moved by the fields whose right edge is at or left of x.
    Edge formEdge(int x) const;
    int topWidth(double scale) const;
    void relayout();

    QWidget *m_form;
    QFont m_formFont;
    std::vector<Placed> m_placed;
    std::vector<QRect> m_fields; // the fields' form geometries
    int m_margin = 0; // left of the leftmost widget and right of the rightmost, in the form
    QPointer<QLineEdit> m_field;
    QPointer<QAbstractScrollArea> m_log;
    ScrollBarStyle *m_barStyle = nullptr;
    double m_zoom = 1.0;
    double m_scale = 1.0;
};
