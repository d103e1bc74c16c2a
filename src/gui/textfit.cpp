// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfit.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace textfit {

// Fits a text to its widget by changing the font alone. fit() asks visibleTextWidth() once for the
// room inside both widget and parent, then tries fonts against it. It starts from the parent's
// font, so a widget shrunk earlier can grow back.
int visibleTextWidth(const QWidget *widget)
{
    // The area the text is laid out in, in the parent's coordinates.
    QRect contents;
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.features = button->isDefault() || button->autoDefault()
            ? QStyleOptionButton::AutoDefaultButton
            : QStyleOptionButton::None;
        contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    } else {
        contents = widget->contentsRect();
    }
    contents.translate(widget->pos());
    const QWidget *face = widget->parentWidget();
    const QRect shown = face ? contents.intersected(face->rect()) : contents;
    if (shown.isEmpty())
        return 0;
    if (qobject_cast<const QLabel *>(widget))
        return shown.width(); // starts at the left edge
    // Centred on the contents: both halves must stay inside the shown part.
    const double centre = contents.left() + contents.width() / 2.0;
    // Contents from 80, 60 wide, have their centre at 110; in a parent 120 wide only 10 pixels
    // remain on the right, so the text may take 20.
    const double half = std::min(centre - shown.left(), shown.right() + 1 - centre);
    return std::max(0, int(2 * half));
}

void fit(QWidget *widget, const QString &text)
{
    const QWidget *face = widget->parentWidget();
    QFont font = face ? face->font() : widget->font();
    const int width = visibleTextWidth(widget);
    const auto fits = [&](const QFont &candidate) {
        return QFontMetrics(candidate).horizontalAdvance(text) <= width;
    };
    if (fits(font)) {
        widget->setFont(font);
        return;
    }
    // A font set in pixels has no point size, so the resolved one is used.
    double size = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    while (size > smallestPointSize) {
        // The clamp makes the last try exactly the smallest size: 5.3 is followed by 5.0, which is
        // kept even if the text is still too wide.
        size = std::max(smallestPointSize, size - 0.5);
        font.setPointSizeF(size);
        if (fits(font))
            break;
    }
    widget->setFont(font);
}

} // namespace textfit
