// SPDX-License-Identifier: GPL-3.0-or-later
#include "notice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TransientNotice::TransientNotice(QWidget *host)
    : QFrame(host)
    , m_host(host)
    , m_text(new QLabel(this))
    , m_action(new QPushButton(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_action);
    m_action->hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TransientNotice::showStanding);
    connect(m_action, &QPushButton::clicked, this, [this] {
        const std::function<void()> act = m_act;
        dismiss();
        if (act)
            act();
    });
    host->installEventFilter(this);
    hide();
}

void TransientNotice::showMessage(
    const QString &text, const QString &action, const std::function<void()> &act)
{
    m_text->setText(text);
    m_action->setText(action);
    m_action->setAccessibleName(action);
    m_action->setVisible(!action.isEmpty());
    m_act = act;
    setAccessibleName(text);
    place();
    show();
    raise();
    m_timer.start(shownMs);
}

void TransientNotice::dismiss()
{
    m_timer.stop();
    showStanding();
}

void TransientNotice::setStanding(const QString &text)
{
    m_standing = text;
    if (!m_timer.isActive())
        showStanding();
}

void TransientNotice::showStanding()
{
    m_act = {};
    if (m_standing.isEmpty()) {
        hide();
        return;
    }
    m_text->setText(m_standing);
    m_action->hide();
    setAccessibleName(m_standing);
    place();
    show();
    raise();
}

QString TransientNotice::text() const
{
    return isVisible() ? m_text->text() : QString();
}

bool TransientNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Also before the window is first shown (a notice at the start): a notice placed for the
    // log's size then would be cut at its right edge, and its lines at its top.
    if (watched == m_host && event->type() == QEvent::Resize && !isHidden())
        place();
    return QFrame::eventFilter(watched, event);
}

void TransientNotice::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The desktop's zoom changes the font: the text takes another number of lines.
    if (event->type() == QEvent::FontChange && !isHidden())
        place();
}

void TransientNotice::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Shown with the window: its text is laid out in the style and font it is drawn in now.
    place();
}

void TransientNotice::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    // A click ends a short message; the standing one stays while what it says holds.
    dismiss();
}

void TransientNotice::place()
{
    const int width = m_host->width();
    setFixedWidth(width);
    setGeometry(
        0, 0, width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
}
