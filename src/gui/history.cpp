// SPDX-License-Identifier: GPL-3.0-or-later
#include "history.h"

#include <QFont>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns the session's presses into list rows and shows them in a panel that reports which press
// the user selects or activates. The model observes the session: reset() builds the rows anew,
// added() appends, and dropped() replaces only the rows at the front that differ. The panel
// listens to the model's signals to scroll to the newest row and to measure the widest one, which
// sets its preferred width. Headings and presses share one vector, told apart by a negative press
// id.
QString qtText(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace

PressHistory::PressHistory(modcalc::Session &session, QObject *parent)
    : QAbstractListModel(parent)
    , m_session(&session)
{
    m_session->addObserver(this);
    // Presses the session already holds are not announced again, so they are fetched here.
    reset();
}

PressHistory::~PressHistory()
{
    detach();
}

void PressHistory::detach()
{
    if (m_session)
        m_session->removeObserver(this);
    // With the pointer cleared, a second call does nothing, so the destructor may follow an
    // explicit detach(). The rows stay, and the methods that use the session check for null.
    m_session = nullptr;
}

int PressHistory::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PressHistory::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const modcalc::HistoryRow &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return qtText(row.text);
    case Qt::ToolTipRole: // the whole row, where it is too long for the panel
    case Qt::AccessibleDescriptionRole: {
        // A press whose lines left the log says where they are.
        const modcalc::Session::Press *press
            = m_session && row.pressId >= 0 ? m_session->findPress(row.pressId) : nullptr;
        if (press && !press->inLog)
            return qtText(row.text + "\n" + modcalc::pressElsewhereText(m_session->hasStore()));
        // The display text already carries the row, so the accessible description stays empty
        // unless there is something to add.
        return role == Qt::ToolTipRole ? qtText(row.text) : QVariant();
    }
    case PressIdRole:
        return row.pressId;
    case Qt::FontRole:
        // HistoryPanel::measureRows() measures headings in bold as well; the two have to agree or
        // the preferred width is wrong.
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
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return Qt::NoItemFlags;
    // A heading is read, not chosen.
    return m_rows[size_t(index.row())].pressId < 0 ? Qt::ItemIsEnabled
                                                   : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int PressHistory::rowOf(int pressId) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
        [pressId](const modcalc::HistoryRow &row) { return row.pressId == pressId; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

void PressHistory::reset()
{
    beginResetModel();
    if (m_session) {
        const std::vector<modcalc::Session::Press> &presses = m_session->presses();
        m_rows = modcalc::historyRows(presses);
        // Remembered so that added() can tell whether the next press opens a new group.
        m_lastHeading = presses.empty() ? std::string() : modcalc::historyHeading(presses.back());
    } else {
        m_rows.clear();
        m_lastHeading.clear();
    }
    endResetModel();
}

void PressHistory::added(std::string_view, const modcalc::Session::Press *press)
{
    // Text that belongs to no press gets no row.
    if (!press)
        return;
    std::string group = modcalc::historyHeading(*press);
    const bool heading = group != m_lastHeading;
    const int first = int(m_rows.size());
    // The range must be announced before the vector changes. With 5 rows, a press in the same
    // group adds row 5 alone, while one in a new group adds its heading as row 5 and itself as row
    // 6.
    beginInsertRows(QModelIndex(), first, first + (heading ? 1 : 0));
    if (heading)
        m_rows.push_back({-1, group});
    m_rows.push_back({press->id, modcalc::historyRowText(*press)});
    endInsertRows();
    // Moved from only now, after the heading row has taken its copy.
    m_lastHeading = std::move(group);
}

// The oldest presses left the log: the rows before the ones still shown go, and a group whose
// first presses went keeps its heading.
void PressHistory::dropped(int, int lastPressId)
{
    if (lastPressId < 0 || !m_session)
        return;
    const std::vector<modcalc::HistoryRow> rows = modcalc::historyRows(m_session->presses());
    size_t same = 0; // the rows both lists end with
    // Compares from the newest row backwards. If the old rows are H, a, b, c and the new ones H,
    // b, c, then c and b match and H differs from a: same is 2, gone is 2 and come is 1. Rows H
    // and a are removed and H is put back on top, while b and c stay untouched, along with a
    // selection on them.
    while (same < rows.size() && same < m_rows.size()
        && rows[rows.size() - 1 - same].pressId == m_rows[m_rows.size() - 1 - same].pressId
        && rows[rows.size() - 1 - same].text == m_rows[m_rows.size() - 1 - same].text)
        ++same;
    const int gone = int(m_rows.size() - same);
    const int come = int(rows.size() - same);
    // Both steps are skipped at zero, because the model would otherwise announce a range that ends
    // at -1.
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

HistoryPanel::HistoryPanel(modcalc::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(new PressHistory(session, this))
    , m_list(new QListView(this))
{
    auto *title = new QLabel(QStringLiteral("History"), this);
    title->setBuddy(m_list);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view take one item's size for all of them, so each row has to stay a single line of
    // equal height.
    m_list->setUniformItemSizes(true);
    // A row the panel cannot show whole is cut at its end, as text is read.
    m_list->setTextElideMode(Qt::ElideRight);
    // Rows are cut to the panel's width instead of scrolling sideways.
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

    // Connected after setModel(), which gives the view a new selection model; an earlier
    // connection would be to the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            // An invalid index yields 0 here, which could pass for a press id, so validity is
            // tested as well. Headings are filtered out by their negative id.
            const int id = current.data(PressHistory::PressIdRole).toInt();
            if (current.isValid() && id >= 0)
                emit pressSelected(id);
        });
    // A double click (or a platform's own activation); Return and Enter go through the filter.
    connect(m_list, &QListView::activated, this, &HistoryPanel::activate);
    m_list->installEventFilter(this);
    // The newest press in view as presses come.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_list, &QListView::scrollToBottom);
    // Only the new rows and those after them are measured, which for an appended press is one or
    // two.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first) { measureRows(first); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_widestRow = 0;
        measureRows(0);
    });
    // The model filled itself in its constructor, before these connections existed, so its first
    // rows are measured by hand.
    measureRows(0);
}

// The width only grows here, and removed rows do not shrink it; a model reset or a font change
// sets it to 0 first and measures every row again.
void HistoryPanel::measureRows(int first)
{
    const int before = m_widestRow;
    // The panel's font, which the list takes from it (and has before the list hears of it).
    QFont headingFont = font();
    headingFont.setBold(true);
    const QFontMetrics rowMetrics(font());
    const QFontMetrics headingMetrics(headingFont);
    for (int row = first; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        const bool heading = index.data(PressHistory::PressIdRole).toInt() < 0;
        m_widestRow = std::max(m_widestRow,
            (heading ? headingMetrics : rowMetrics)
                .horizontalAdvance(index.data(Qt::DisplayRole).toString()));
    }
    // Makes the surrounding layout ask for sizeHint() again, and only when the answer has changed.
    if (m_widestRow != before)
        updateGeometry();
}

QSize HistoryPanel::sizeHint() const
{
    const QMargins margins = layout()->contentsMargins();
    // The item's own margins either side of its text, the list's frame and its scroll bar.
    const int item = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1);
    // Room for the scroll bar is counted even while it is hidden, so rows still fit once it
    // appears. With margins of 4, a widest row of 200, a focus margin of 2, a frame of 1 and a bar
    // of 16, the width is 4 + 200 + 6 + 18 + 4 = 232.
    const int list = 2 * m_list->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    return {
        margins.left() + m_widestRow + item + list + margins.right(), QWidget::sizeHint().height()};
}

void HistoryPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths taken in the old font mean nothing in the new one, and a smaller font could never
        // lower the maximum without this.
        m_widestRow = 0;
        measureRows(0);
    }
}

void HistoryPanel::activate(const QModelIndex &index)
{
    const modcalc::Session::Press *press = index.isValid()
        ? m_session.findPress(index.data(PressHistory::PressIdRole).toInt())
        : nullptr;
    // Nothing is emitted for an invalid index or when the session finds no press. The record is
    // passed by reference, so a receiver that needs it later must copy it.
    if (press)
        emit pressActivated(press->record);
}

bool HistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activate(m_list->currentIndex());
            // The key is consumed even when the current row is a heading or there is none.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
