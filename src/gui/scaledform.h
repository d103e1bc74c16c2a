// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 320x240 form laid out at a zoom, for the desktop face: the fields, captions, keypad and
// commands at the form's places and sizes times the zoom, the fields widened so that any 32-bit
// number shows whole (the controls right of a field move right with it), and the log below the
// keypad taking all the rest of the window, its scroll bars as wide as the zoom makes the text. A
// window smaller than the zoom needs gets a smaller scale, so that nothing overlaps. The widgets
// are the form's own, so clicks land on the real buttons.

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
