// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A short message over the top edge of a widget (the log), gone after a few seconds or a click:
// where a save went, and right after "c" a button that takes it back. A standing message (work
// held in memory, say) shows whenever no short one does, until it is taken away. It writes
// nothing into the log, so the log's text stays what the calculations printed.

#include <QFrame>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

class TransientNotice : public QFrame
{
    Q_OBJECT

public:
    static constexpr int shownMs = 8000;

    // Shown over the top edge of host, as wide as it.
    explicit TransientNotice(QWidget *host);

    // Shows text, and a button labelled action that runs act and hides the notice when action
    // is not empty; replaces whatever the notice showed.
    void showMessage(
        const QString &text, const QString &action = {}, const std::function<void()> &act = {});
    // Ends the short message: the standing one, if any, shows again.
    void dismiss();
    // The message shown whenever no short one is; empty takes it away.
    void setStanding(const QString &text);
    QString standing() const { return m_standing; }
    QString text() const;
    QPushButton *actionButton() const { return m_action; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();
    void showStanding();

    QWidget *m_host;
    QLabel *m_text;
    QPushButton *m_action;
    std::function<void()> m_act;
    QString m_standing;
    QTimer m_timer;
};
