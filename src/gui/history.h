// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The history of presses beside the log on the desktop face: one row per press whose lines the
// log holds, newest last ("inverse 7, 40 → 23", "power 1, 3, -2, 7 → Error"), the presses of
// earlier sessions under their date and today's under "This session". It follows the log's
// presses as they come and go (LogView's signals) without building the list again for each.
// Selecting a row shows the press in the log; activating it (Enter, a double click) asks for
// its algorithm and fields back.

#include <QAbstractListModel>
#include <QString>
#include <QWidget>

#include <vector>

#include "logview.h"

class QListView;

class PressHistory : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { PressIdRole = Qt::UserRole + 1 }; // -1 on a date's heading

    explicit PressHistory(const LogView &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row that shows this press, or -1.
    int rowOf(int pressId) const;

private:
    struct Row
    {
        int pressId = -1; // -1: a heading
        QString text;
    };
    // The rows that show these presses, headings included.
    static std::vector<Row> rowsFor(const std::vector<LogView::Press> &presses);
    static QString headingFor(const LogView::Press &press);

    void reset();
    void add(const LogView::Press &press);
    void dropped();

    const LogView &m_log;
    std::vector<Row> m_rows;
    QString m_lastHeading; // the heading of the last row's group
};

class HistoryPanel : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryPanel(LogView &log, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    PressHistory *model() const { return m_model; }

signals:
    // The user asks for this press's algorithm and field texts back.
    void pressActivated(const PressRecord &record);

private:
    LogView &m_log;
    PressHistory *m_model;
    QListView *m_list;
};
