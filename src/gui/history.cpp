// SPDX-License-Identifier: GPL-3.0-or-later
#include "history.h"

#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString thisSession = QStringLiteral("This session");

} // namespace

PressHistory::PressHistory(const LogView &log, QObject *parent)
    : QAbstractListModel(parent)
    , m_log(log)
{
    connect(&log, &LogView::pressAdded, this, &PressHistory::add);
    connect(&log, &LogView::pressesDropped, this, &PressHistory::dropped);
    connect(&log, &LogView::pressesReset, this, &PressHistory::reset);
    reset();
}

int PressHistory::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PressHistory::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: // the whole row, where it is too long for the panel
        return row.text;
    case PressIdRole:
        return row.pressId;
    case Qt::FontRole:
        if (row.pressId < 0) {
            QFont heading;
            heading.setBold(true);
            return heading;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags PressHistory::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A heading is read, not chosen.
    return m_rows[size_t(index.row())].pressId < 0 ? Qt::ItemIsEnabled
                                                   : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int PressHistory::rowOf(int pressId) const
{
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [pressId](const Row &row) { return row.pressId == pressId; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

QString PressHistory::headingFor(const LogView::Press &press)
{
    return press.earlier ? press.record.date.toString(Qt::ISODate) : thisSession;
}

std::vector<PressHistory::Row> PressHistory::rowsFor(const std::vector<LogView::Press> &presses)
{
    std::vector<Row> rows;
    QString heading;
    for (const LogView::Press &press : presses) {
        const QString group = headingFor(press);
        if (group != heading)
            rows.push_back({-1, group});
        heading = group;
        rows.push_back({press.id, press.summary});
    }
    return rows;
}

void PressHistory::reset()
{
    beginResetModel();
    m_rows = rowsFor(m_log.presses());
    m_lastHeading = m_log.presses().empty() ? QString() : headingFor(m_log.presses().back());
    endResetModel();
}

void PressHistory::add(const LogView::Press &press)
{
    const QString group = headingFor(press);
    const bool heading = group != m_lastHeading;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + (heading ? 1 : 0));
    if (heading)
        m_rows.push_back({-1, group});
    m_rows.push_back({press.id, press.summary});
    endInsertRows();
    m_lastHeading = group;
}

// The oldest presses left the log: the rows before the ones still shown go, and a group whose
// first presses went keeps its heading.
void PressHistory::dropped()
{
    std::vector<Row> rows = rowsFor(m_log.presses());
    size_t same = 0; // the rows both lists end with
    while (same < rows.size() && same < m_rows.size()
        && rows[rows.size() - 1 - same].pressId == m_rows[m_rows.size() - 1 - same].pressId
        && rows[rows.size() - 1 - same].text == m_rows[m_rows.size() - 1 - same].text)
        ++same;
    const int gone = int(m_rows.size() - same);
    const int come = int(rows.size() - same);
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, gone - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + gone);
        endRemoveRows();
    }
    if (come > 0) {
        beginInsertRows(QModelIndex(), 0, come - 1);
        m_rows.insert(m_rows.begin(), rows.begin(), rows.begin() + come);
        endInsertRows();
    }
}

HistoryPanel::HistoryPanel(LogView &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
    , m_model(new PressHistory(log, this))
    , m_list(new QListView(this))
{
    auto *title = new QLabel(QStringLiteral("History"), this);
    title->setBuddy(m_list);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    // A long row keeps its algorithm and its result, the ends that tell presses apart.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(QStringLiteral("History"));
    m_list->setAccessibleDescription(QStringLiteral(
        "The presses in the log, newest last. Select one to see its lines in the log; Enter or a "
        "double click puts its algorithm and fields back."));
    m_list->setToolTip(m_list->accessibleDescription() + QStringLiteral(" Ctrl+H hides it."));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(title);
    layout->addWidget(m_list);

    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            const int id = current.data(PressHistory::PressIdRole).toInt();
            if (current.isValid() && id >= 0)
                m_log.showPress(id);
        });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        const LogView::Press *press = index.isValid()
            ? m_log.findPress(index.data(PressHistory::PressIdRole).toInt())
            : nullptr;
        if (press)
            emit pressActivated(press->record);
    });
    // The newest press in view as presses come.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_list, &QListView::scrollToBottom);
}
