// SPDX-License-Identifier: GPL-3.0-or-later
#include "scaledform.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "desktopwindow.h"

// The log's scroll bars, as wide as the zoom makes the text: the application's own style with
// the bars' extent times the scale.
class ScrollBarStyle : public QProxyStyle
{
public:
    // Built from the style's key, not the style object: a QProxyStyle handed the object would take
    // ownership of the application's own style.
    explicit ScrollBarStyle(const QString &key)
        : QProxyStyle(key)
    {
    }
    void setScale(double scale) { m_scale = scale; }
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        // The slider's least length grows with the bar's thickness; a base of 16 at scale 1.5
        // gives 24.
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollBarSliderMin)
            return int(std::lround(base * m_scale));
        return base;
    }

private:
    double m_scale = 1.0;
};

namespace {

QString styleKey(const QStyle *style)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 1, 0)
    return style->name();
#else
    return style->objectName();
#endif
}

} // namespace

const QString ScaledForm::widestNumber = QStringLiteral("-2147483648");

// Halves round away from zero: 5 at 1.5 gives 8.
int ScaledForm::scaled(int length, double scale)
{
    return int(std::lround(length * scale));
}

// The steps depend on each other: the fields are collected before formEdge() counts them, and the
// margin is final before the keypad starts from it.
ScaledForm::ScaledForm(QWidget *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_formFont(form->font())
{
    form->setParent(this);
    const QList<QWidget *> children
        = form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (auto *field = qobject_cast<QLineEdit *>(child)) {
            // The last line edit found supplies the style and margins that fieldWidening()
            // measures, and the first one's geometry supplies the width. One widening serves all
            // fields, so they are expected to be alike.
            m_field = field;
            m_fields.push_back(child->geometry());
        }
    }
    // As much room right of the rightmost widget as left of the leftmost.
    m_margin = formSize.width();
    for (QWidget *child : children) {
        if (auto *log = qobject_cast<QAbstractScrollArea *>(child)) {
            // The log gets no entry in m_placed and no say in the margin, since relayout() gives
            // it whatever height is left.
            m_log = log;
            continue;
        }
        const QRect geometry = child->geometry();
        m_margin = std::min(m_margin, geometry.x());
        // A field's own right edge counts the field itself: one at x 10, 60 wide, gets left {10,
        // 0} and right {70, 1}, and so grows by one widening.
        m_placed.push_back({child,
            {formEdge(geometry.x()), formEdge(geometry.x() + geometry.width()), geometry.y(),
                geometry.y() + geometry.height()}});
    }
    if (m_log) {
        // This must exist before the first key is placed, because place() runs relayout(), which
        // uses it whenever there is a log. A widget does not own the style set on it, so the style
        // is made a child of this object.
        m_barStyle = new ScrollBarStyle(styleKey(QApplication::style()));
        m_barStyle->setParent(this);
        m_log->verticalScrollBar()->setStyle(m_barStyle);
        m_log->horizontalScrollBar()->setStyle(m_barStyle);
    }
    // The keypad: the digit keys a few pixels apart from the form's left margin, 0 to 4 above 5 to
    // 9 (the form spreads them across its width, under the fields).
    const auto key = [form](int digit) {
        return form->findChild<QWidget *>(
            QStringLiteral("pushButton_%1").arg(digit), Qt::FindDirectChildrenOnly);
    };
    if (const QWidget *first = key(0)) {
        const QRect shape = first->geometry();
        constexpr int gap = 4;
        for (int digit = 0; digit < 10; ++digit) {
            QWidget *button = key(digit);
            if (!button)
                continue;
            // Digit 7 goes to column 2, row 1. The edges carry 0 widenings, so the keypad stays
            // packed when the fields grow.
            const int x = m_margin + digit % 5 * (shape.width() + gap);
            const int y = shape.y() + digit / 5 * (shape.height() + gap);
            place(button, {{x, 0}, {x + shape.width(), 0}, y, y + shape.height()});
        }
    }
    setMinimumSize(leastSize(DesktopWindow::zoomSteps.front()));
    form->move(0, 0);
    // Changing a widget's parent hides it, so it has to be shown again.
    form->show();
}

ScaledForm::~ScaledForm()
{
    // The bars go with the form, after this; they must not keep a style that is gone.
    if (m_log) {
        m_log->verticalScrollBar()->setStyle(nullptr);
        m_log->horizontalScrollBar()->setStyle(nullptr);
    }
}

// Scales the font saved at construction, not the current one, so repeated zooming does not
// compound. A font set in pixels reports no positive point size and is scaled in pixels, at least
// 1.
QFont ScaledForm::fontAt(double scale) const
{
    QFont font = m_formFont;
    if (m_formFont.pointSizeF() > 0)
        font.setPointSizeF(m_formFont.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, scaled(m_formFont.pixelSize(), scale)));
    return font;
}

int ScaledForm::fieldWidening(double scale) const
{
    if (!m_field || m_fields.empty())
        return 0;
    const QFontMetrics metrics(fontAt(scale));
    QStyleOptionFrame option;
    option.initFrom(m_field);
    option.lineWidth = m_field->hasFrame()
        ? m_field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_field)
        : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins text = m_field->textMargins();
    const QMargins contents = m_field->contentsMargins();
    // A line edit keeps 2 pixels either side of its text and draws the cursor after it; one
    // pixel more each side keeps the last digit off the frame.
    const int inner = metrics.horizontalAdvance(widestNumber) + 2 * 2 + 1 + 2 + text.left()
        + text.right() + contents.left() + contents.right();
    const int needed = m_field->style()
                           ->sizeFromContents(QStyle::CT_LineEdit, &option,
                               QSize(inner, metrics.height()), m_field)
                           .width();
    // The width is taken between scaled edges, as relayout() does, since rounding can differ: x 11
    // and width 61 at 1.5 give 108 - 17 = 91, while the width alone would give 92.
    const QRect &form = m_fields.front();
    const int width = scaled(form.x() + form.width(), scale) - scaled(form.x(), scale);
    return std::max(0, needed - width);
}

ScaledForm::Edge ScaledForm::formEdge(int x) const
{
    // Only x is compared, so a field in another row counts too.
    const auto left = std::count_if(m_fields.begin(), m_fields.end(),
        [x](const QRect &field) { return field.x() + field.width() <= x; });
    return {x, int(left)};
}

int ScaledForm::placedX(Edge edge, double scale, int widening)
{
    // The widening is already in screen pixels and is not scaled again: edge {100, 2} at 1.5 with
    // widening 6 lands at 162.
    return scaled(edge.x, scale) + widening * edge.widenings;
}

int ScaledForm::topWidth(double scale) const
{
    const int widening = fieldWidening(scale);
    int width = scaled(formSize.width(), scale);
    for (const Placed &placed : m_placed) {
        const Edge right = placed.placement.right;
        // The margin is added to the form x before scaling, so the room at the right grows with
        // the zoom.
        width = std::max(width, placedX({right.x + m_margin, right.widenings}, scale, widening));
    }
    return width;
}

int ScaledForm::logHeightFor(int rows, double scale) const
{
    if (!m_log)
        return 0;
    const QFontMetrics metrics(fontAt(scale));
    const auto *text = qobject_cast<const QTextEdit *>(m_log.data());
    const int margin = text ? int(std::ceil(text->document()->documentMargin())) : 0;
    // With line spacing 18, document margin 4 and frame 1, 15 rows take 270 + 8 + 2 = 280 pixels.
    return rows * metrics.lineSpacing() + 2 * margin + 2 * m_log->frameWidth();
}

QSize ScaledForm::naturalSize(double scale) const
{
    const int top = m_log ? scaled(logTop, scale) : scaled(formSize.height(), scale);
    return {topWidth(scale), top + logHeightFor(openingLogRows, scale)};
}

QSize ScaledForm::leastSize(double scale) const
{
    const int top = m_log ? scaled(logTop, scale) : scaled(formSize.height(), scale);
    return {topWidth(scale), top + (m_log ? scaled(leastLogHeight, scale) : 0)};
}

void ScaledForm::place(QWidget *widget, const Placement &placement)
{
    if (widget->parentWidget() != m_form) {
        widget->setParent(m_form);
        widget->show();
    }
    // A widget has one entry at most: placing it again replaces its placement.
    const auto placed = std::find_if(m_placed.begin(), m_placed.end(),
        [widget](const Placed &each) { return each.widget == widget; });
    if (placed != m_placed.end())
        placed->placement = placement;
    else
        m_placed.push_back({widget, placement});
    // The new placement may reach further right and raise the least width, so the minimum is
    // renewed before laying out.
    setMinimumSize(leastSize(DesktopWindow::zoomSteps.front()));
    relayout();
}

void ScaledForm::setZoom(double zoom)
{
    m_zoom = zoom;
    // sizeHint() depends on the zoom, so an enclosing layout has to be told to ask again.
    updateGeometry();
    relayout();
}

void ScaledForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ScaledForm::relayout()
{
    // The zoom when the widget has room for it, else the largest scale that fits (never under
    // the smallest zoom, the widget's least size).
    const auto fits = [this](double scale) {
        const QSize least = leastSize(scale);
        return least.width() <= width() && least.height() <= height();
    };
    double scale = m_zoom;
    if (!fits(scale)) {
        // The lower bound is taken as fitting without a test, relying on the minimum size set for
        // the smallest zoom.
        double low = std::min(m_zoom, DesktopWindow::zoomSteps.front());
        double high = m_zoom;
        // Twelve halvings narrow a range of 2.0 to under 0.0005. Taking low at the end matters:
        // after the start it only moves to scales that passed the test.
        for (int i = 0; i < 12; ++i) {
            const double middle = (low + high) / 2;
            (fits(middle) ? low : high) = middle;
        }
        scale = low;
    }
    m_scale = scale;
    m_form->setGeometry(rect());
    // Children without a font of their own inherit this one.
    m_form->setFont(fontAt(m_scale));
    // Edges, not sizes, are scaled, so that neighbours stay as far apart as in the form.
    const int widening = fieldWidening(m_scale);
    for (const Placed &placed : m_placed) {
        // The pointer is null once its widget has been deleted.
        if (!placed.widget)
            continue;
        const Placement &form = placed.placement;
        const int left = placedX(form.left, m_scale, widening);
        const int top = scaled(form.top, m_scale);
        placed.widget->setGeometry(left, top, placedX(form.right, m_scale, widening) - left,
            scaled(form.bottom, m_scale) - top);
    }
    if (m_log) {
        // The log takes the rest: the whole width, from below the keypad to the bottom.
        const int top = scaled(logTop, m_scale);
        m_barStyle->setScale(m_scale);
        for (QScrollBar *bar : {m_log->verticalScrollBar(), m_log->horizontalScrollBar()}) {
            // It is the same style object with a new scale, which the bars would not notice;
            // setting it again makes them take up the new extent.
            bar->setStyle(m_barStyle);
            bar->updateGeometry();
        }
        m_log->setGeometry(0, top, width(), std::max(0, height() - top));
        // If the log's size did not change, setGeometry() causes no resize, so the scroll area is
        // told directly to arrange its bars anew. The event is sent, not posted, and may therefore
        // live on the stack.
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_log, &layout);
    }
    // Emitted last, so that receivers see the final geometry; it comes with each layout, even when
    // the scale is unchanged.
    emit rescaled(m_scale);
}
