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

#include <algorithm>
#include <cmath>

#include "desktopwindow.h"

// The log's scroll bars, as wide as the zoom makes the text: the application's own style with
// the bars' extent times the scale.
class ScrollBarStyle : public QProxyStyle
{
public:
    explicit ScrollBarStyle(const QString &key)
        : QProxyStyle(key)
    {
    }
    void setScale(double scale) { m_scale = scale; }
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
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

int ScaledForm::scaled(int length, double scale)
{
    return int(std::lround(length * scale));
}

ScaledForm::ScaledForm(QWidget *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_formFont(form->font())
{
    form->setParent(this);
    for (QWidget *child : form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *log = qobject_cast<QAbstractScrollArea *>(child)) {
            m_log = log;
            m_logGeometry = child->geometry();
            continue;
        }
        m_placed.push_back({child, child->geometry()});
        m_formRight = std::max(m_formRight, child->geometry().x() + child->geometry().width());
        if (auto *field = qobject_cast<QLineEdit *>(child)) {
            m_field = field;
            m_fields.push_back(child->geometry());
        }
    }
    // As much room right of the rightmost widget as left of the leftmost.
    int leftMargin = formSize.width();
    for (const Placed &placed : m_placed)
        leftMargin = std::min(leftMargin, placed.geometry.x());
    m_formRight = std::max(m_formRight + leftMargin, formSize.width());
    if (m_log) {
        m_barStyle = new ScrollBarStyle(styleKey(QApplication::style()));
        m_barStyle->setParent(this);
        m_log->verticalScrollBar()->setStyle(m_barStyle);
        m_log->horizontalScrollBar()->setStyle(m_barStyle);
    }
    setMinimumSize(leastSize(DesktopWindow::zoomSteps.front()));
    form->move(0, 0);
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
    const QRect &form = m_fields.front();
    const int width = scaled(form.x() + form.width(), scale) - scaled(form.x(), scale);
    return std::max(0, needed - width);
}

int ScaledForm::placedX(int x, double scale, int widening) const
{
    const auto left = std::count_if(m_fields.begin(), m_fields.end(),
        [x](const QRect &field) { return field.x() + field.width() <= x; });
    return scaled(x, scale) + widening * int(left);
}

int ScaledForm::topWidth(double scale) const
{
    return placedX(m_formRight, scale, fieldWidening(scale));
}

QSize ScaledForm::naturalSize(double scale) const
{
    return {topWidth(scale), scaled(formSize.height(), scale)};
}

QSize ScaledForm::leastSize(double scale) const
{
    const int logTop = m_log ? m_logGeometry.y() : formSize.height();
    return {topWidth(scale), scaled(logTop, scale) + scaled(leastLogHeight, scale)};
}

void ScaledForm::setZoom(double zoom)
{
    m_zoom = zoom;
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
        double low = std::min(m_zoom, DesktopWindow::zoomSteps.front());
        double high = m_zoom;
        for (int i = 0; i < 12; ++i) {
            const double middle = (low + high) / 2;
            (fits(middle) ? low : high) = middle;
        }
        scale = low;
    }
    m_scale = scale;
    m_form->setGeometry(rect());
    m_form->setFont(fontAt(m_scale));
    // Edges, not sizes, are scaled, so that neighbours stay as far apart as in the form.
    const int widening = fieldWidening(m_scale);
    for (const Placed &placed : m_placed) {
        if (!placed.widget)
            continue;
        const QRect &form = placed.geometry;
        const int left = placedX(form.x(), m_scale, widening);
        const int top = scaled(form.y(), m_scale);
        placed.widget->setGeometry(left, top,
            placedX(form.x() + form.width(), m_scale, widening) - left,
            scaled(form.y() + form.height(), m_scale) - top);
    }
    if (m_log) {
        // The log takes the rest: the whole width, from below the keypad to the bottom.
        const int top = scaled(m_logGeometry.y(), m_scale);
        m_barStyle->setScale(m_scale);
        for (QScrollBar *bar : {m_log->verticalScrollBar(), m_log->horizontalScrollBar()}) {
            bar->setStyle(m_barStyle);
            bar->updateGeometry();
        }
        m_log->setGeometry(0, top, width(), std::max(0, height() - top));
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_log, &layout);
    }
    emit rescaled(m_scale);
}
