// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The history of presses beside the log on the desktop face: one row per press whose first line
// the session's log holds, newest last ("21:20:03  inverse 7, 40 → 23"), the presses of earlier
// sessions under their date and today's under "This session" (the rows the session makes for
// every face, historyRows()). It follows the session's presses as they come and go without
// building the list again for each. Selecting a row shows the press in the log; activating it
// (Enter, a double click) asks for its algorithm and fields back. The panel asks for the width
// that shows its widest row whole (sizeHint); a row the panel is too narrow for is cut at its end,
// and its tooltip holds the whole of it.

#include <QAbstractListModel>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "session.h"

class QListView;

class PressHistory : public QAbstractListModel, private modcalc::Session::Observer
{
    Q_OBJECT

public:
    enum Role { PressIdRole = Qt::UserRole + 1 }; // -1 on a date's heading

    explicit PressHistory(modcalc::Session &session, QObject *parent = nullptr);
    ~PressHistory() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row that shows this press, or -1.
    int rowOf(int pressId) const;
    // Stops following the session (before it goes).
    void detach();

private:
    void added(std::string_view text, const modcalc::Session::Press *press) override;
    void dropped(int lines, int lastPressId) override;
    void reset() override;

    modcalc::Session *m_session;
    std::vector<modcalc::HistoryRow> m_rows;
    std::string m_lastHeading; // the heading of the last row's group
};

class HistoryPanel : public QWidget
{
    Q_OBJECT

public:
    // Shows the history of these presses; activating a row asks the log to show it.
    HistoryPanel(modcalc::Session &session, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    PressHistory *model() const { return m_model; }
    // Wide enough for every row whole, at the list's font.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    // Return and Enter on a row put its press back, and go no further: the window would
    // calculate on them.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The user selected this press's row.
    void pressSelected(int pressId);
    // The user asks for this press's algorithm and field texts back.
    void pressActivated(const modcalc::PressRecord &record);

private:
    void activate(const QModelIndex &index);

    // The widest row's text at the list's font, rows from first on (the rows before are measured).
    void measureRows(int first);

    modcalc::Session &m_session;
    PressHistory *m_model;
    QListView *m_list;
    int m_widestRow = 0;
};
