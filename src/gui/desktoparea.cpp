// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktoparea.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSplitter>

#include <QDataStream>

#include <algorithm>
#include <cmath>

#include "scaledform.h"

DesktopArea::DesktopArea(ScaledForm *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_splitter(new QSplitter(Qt::Horizontal, this))
{
    m_splitter->setObjectName(QStringLiteral("sideSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(form);
    m_splitter->setStretchFactor(0, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    setMinimumSize(form->minimumSize());
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (sideShown())
            m_chosenWidth = m_side->width();
    });
}

void DesktopArea::setSide(QWidget *side)
{
    m_side = side;
    m_splitter->addWidget(side);
    m_splitter->setStretchFactor(1, 0);
    place();
}

int DesktopArea::openingSideWidth(double zoom) const
{
    if (m_chosenWidth > 0)
        return std::max(minSideWidth, m_chosenWidth);
    // The panel measures its rows at the scale the form has now; at another zoom its text is
    // about that much wider or narrower (fonts do not scale exactly: 2% and a few pixels more).
    const double now = m_form->scale();
    const int asked = m_side && now > 0
        ? int(std::ceil(m_side->sizeHint().width() * zoom / now * 1.02)) + 4
        : 0;
    return std::max(sideWidth(zoom), asked);
}

QByteArray DesktopArea::state() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out << m_splitter->saveState() << qint32(m_chosenWidth);
    return state;
}

void DesktopArea::setState(const QByteArray &state)
{
    QDataStream in(state);
    QByteArray splitter;
    qint32 chosen = 0;
    in >> splitter >> chosen;
    if (in.status() != QDataStream::Ok || chosen < 0)
        return;
    m_splitter->restoreState(splitter);
    m_chosenWidth = chosen;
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
    // Laid out now, not once the splitter's own layout request comes round.
    m_splitter->setGeometry(rect());
    if (!shown) {
        m_splitter->refresh();
        return;
    }
    // The handle comes out of the panel's room; the form keeps what its zoom needs.
    const int handle = m_splitter->handleWidth();
    const int wanted = m_chosenWidth > 0
        ? m_chosenWidth
        : std::max(openingSideWidth(m_form->zoom()), width() * 2 / 5);
    const int side = std::max(1, std::min(room - handle, wanted));
    const QSignalBlocker blocker(m_splitter);
    m_splitter->setSizes({width() - handle - side, side});
    m_splitter->refresh();
}
