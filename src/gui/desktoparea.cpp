// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktoparea.h"

#include <QResizeEvent>

#include <algorithm>

#include "scaledform.h"

DesktopArea::DesktopArea(ScaledForm *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
{
    form->setParent(this);
    setMinimumSize(form->minimumSize());
}

void DesktopArea::setSide(QWidget *side)
{
    m_side = side;
    side->setParent(this);
    place();
}

void DesktopArea::setSideWanted(bool wanted)
{
    m_sideWanted = wanted;
    place();
}

int DesktopArea::sideWidth(double zoom)
{
    return std::max(minSideWidth, ScaledForm::scaled(180, zoom));
}

void DesktopArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DesktopArea::place()
{
    const int room = width() - m_form->leastSize(m_form->zoom()).width();
    const bool shown = m_side && m_sideWanted && room >= minSideWidth;
    if (m_side)
        m_side->setVisible(shown);
    if (!shown) {
        m_form->setGeometry(rect());
        return;
    }
    const int side = std::min(room, std::max(sideWidth(m_form->zoom()), width() * 2 / 5));
    m_form->setGeometry(0, 0, width() - side, height());
    m_side->setGeometry(width() - side, 0, side, height());
}
