// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "accessibility.h"
#include "catalogue.h"
#include "desktopwindow.h"
#include "explanationpane.h"
#include "fieldlook.h"
#include "form.h"
#include "guidewindow.h"
#include "history.h"
#include "journal.h"
#include "logtrace.h"
#include "logview.h"
#include "notice.h"
#include "press.h"
#include "session.h"
#include "sessionjournal.h"
#include "textfit.h"
#include "windowactions.h"

namespace {

QString qtText(std::string_view text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string plainText(const QLineEdit *field)
{
    return field->text().toUtf8().toStdString();
}

} // namespace

MainWindow::Face MainWindow::platformFace()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))
        ? Face::Desktop
        : Face::Device;
}

MainWindow::MainWindow(QWidget *parent, Journaling journaling, Face face)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , activeField(nullptr)
    , state(0)
    , m_traceLineLimit(modcalc::maxTraceLines)
    , m_session(std::make_unique<modcalc::Session>())
{
    if (face == Face::Device)
        setWindowFlags(Qt::FramelessWindowHint);
    ui->setupUi(this);
    // Before the texts are first fitted: on the desktop they fit the scaled face.
    if (face == Face::Desktop) {
        m_desktop = new DesktopWindow(this, ui->centralWidget);
        connect(m_desktop->scaledForm(), &ScaledForm::rescaled, this, &MainWindow::fitTexts);
        connect(m_desktop, &DesktopWindow::algorithmChosen, this, &MainWindow::selectAlgorithm);
    } else {
        // The face fills the window from the start, not only once the window's layout runs.
        ui->centralWidget->resize(size());
    }
    const QPalette fieldPalette = fieldlook::palette(palette());
    for (QLineEdit *field : form::fields(*ui))
        field->setPalette(fieldPalette);
    accessibility::describeControls(*ui, tooltips());
    connectButtons();
    addShortcuts();
    m_notice = new TransientNotice(ui->output);
    accessibility::describe(m_notice->actionButton(), QStringLiteral("Undo clear"),
        QStringLiteral("Brings back the log and the field that c cleared (Ctrl+Z)"), tooltips());
    // Whichever way the event loop ends (SIGTERM in main.cpp, the session closing), the journal
    // reaches the disk first.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { keepWork(); });
    // On the desktop each press starts under a heading of the log's own.
    ui->output->setPressHeadings(m_desktop != nullptr);
    openSession(journaling);

    activeField = ui->lineEdit_1;
    activeField->setEnabled(true);
    selectAlgorithm(0);
    if (m_desktop) {
        addHistory();
        // The explanation of the latest press, beside the log; hidden until Ctrl+E.
        m_explanation = new ExplanationPane(this);
        addDockWidget(Qt::RightDockWidgetArea, m_explanation);
        m_explanation->hide();
        addAction(m_explanation->toggleAction());
        m_actions->addPanelAction(m_explanation->toggleAction());
    }
}

MainWindow::~MainWindow()
{
    // The views follow the session until it goes.
    ui->output->setSession(nullptr);
    if (m_history)
        m_history->model()->detach();
    delete ui;
}

void MainWindow::connectButtons()
{
    for (QPushButton *digit : form::digitButtons(*ui))
        connect(digit, &QPushButton::clicked, this, &MainWindow::addNumber);
    connect(ui->nextAlgoButton, &QPushButton::clicked, this, &MainWindow::stateRotator);
    connect(ui->forwardButton, &QPushButton::clicked, this, &MainWindow::TextfieldRotator);
    connect(ui->clearButton, &QPushButton::clicked, this, &MainWindow::clearTextField);
    connect(ui->calcButton, &QPushButton::clicked, this, &MainWindow::compute);
    connect(ui->button_quit, &QPushButton::clicked, this, &MainWindow::quit);
    for (QPushButton *button : ui->centralWidget->findChildren<QPushButton *>()) {
        button->installEventFilter(this);
        // On the desktop the keypad and the commands are clicked, not focused: the focus stays
        // where the typing goes, and Tab goes through the fields, calculate, the list, the log
        // and the history (moveFocus).
        if (m_desktop && button != ui->calcButton)
            button->setFocusPolicy(Qt::NoFocus);
    }
    if (m_desktop)
        ui->output->setTabChangesFocus(true);
}

void MainWindow::addShortcuts()
{
    m_actions = new WindowActions(
        this, m_desktop ? WindowActions::Face::Desktop : WindowActions::Face::Device);
    connect(m_actions->save, &QAction::triggered, this, [this] { saveLog(); });
    connect(m_actions->undo, &QAction::triggered, this, &MainWindow::undo);
    connect(m_actions->copy, &QAction::triggered, this, &MainWindow::copy);
    connect(m_actions->clear, &QAction::triggered, this, &MainWindow::clearTextField);
    // The algorithms from the keyboard, as tabs are switched elsewhere; no plain key does it.
    connect(m_actions->nextAlgorithm, &QAction::triggered, this,
        [this] { selectAlgorithm(state + 1); });
    connect(m_actions->previousAlgorithm, &QAction::triggered, this,
        [this] { selectAlgorithm(state - 1); });
    connect(m_actions, &WindowActions::algorithmChosen, this, &MainWindow::selectAlgorithm);
    if (m_desktop) {
        connect(m_actions->quit, &QAction::triggered, this, &MainWindow::quit);
        connect(m_actions->history, &QAction::triggered, this, [this] {
            m_desktop->toggleSidePanel();
            m_actions->history->setChecked(m_desktop->area()->sideWanted());
        });
        connect(m_actions->zoomIn, &QAction::triggered, m_desktop, &DesktopWindow::zoomIn);
        connect(m_actions->zoomOut, &QAction::triggered, m_desktop, &DesktopWindow::zoomOut);
        connect(m_actions->actualSize, &QAction::triggered, m_desktop, &DesktopWindow::resetZoom);
        connect(m_actions->fullScreen, &QAction::triggered, this, [this] {
            if (isFullScreen())
                showNormal();
            else
                showFullScreen();
            m_actions->fullScreen->setChecked(isFullScreen());
        });
        connect(m_actions->guide, &QAction::triggered, this, [this] { showGuide(false); });
        connect(m_actions->wholeGuide, &QAction::triggered, this, [this] { showGuide(true); });
        connect(m_actions->about, &QAction::triggered, this, &MainWindow::showAbout);
        connect(m_actions->aboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);
        m_actions->fillMenuBar(menuBar());
    }
    // The log and the fields have an undo and a copy of their own; right after "c" Ctrl+Z is the
    // window's, and so is Ctrl+C while they have nothing selected.
    ui->output->installEventFilter(this);
    for (QLineEdit *field : form::fields(*ui))
        field->installEventFilter(this);
}

void MainWindow::undo()
{
    if (m_session->canUndoClear()) {
        undoClear();
        return;
    }
    // The typing: in the log while it has the focus, else in the active field.
    if (focusWidget() == ui->output)
        ui->output->undo();
    else
        activeField->undo();
}

QString MainWindow::lastPressText() const
{
    const std::vector<modcalc::Session::Press> &presses = m_session->presses();
    if (presses.empty())
        return {};
    const int id = presses.back().id;
    const auto &stretches = m_session->stretches();
    const auto found = std::find_if(stretches.rbegin(), stretches.rend(),
        [id](const modcalc::Session::Stretch &stretch) { return stretch.pressId == id; });
    return found == stretches.rend() ? QString() : qtText(found->text);
}

void MainWindow::copy()
{
    if (ui->output->textCursor().hasSelection()) {
        ui->output->copy();
        return;
    }
    if (activeField->hasSelectedText()) {
        activeField->copy();
        return;
    }
    const QString text = lastPressText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

GuideWindow *MainWindow::showGuide(bool whole)
{
    if (!m_guide)
        m_guide = new GuideWindow(this);
    if (whole)
        m_guide->showWhole();
    else
        m_guide->showAlgorithm(qtText(currentAlgorithm().key));
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
    return m_guide;
}

void MainWindow::showAbout()
{
    const QString journal = m_journal ? QDir::toNativeSeparators(m_journal->journal().folder())
                                      : QStringLiteral("none: started with --no-journal");
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("About modcalc"),
        QStringLiteral("modcalc %1").arg(QCoreApplication::applicationVersion()), QMessageBox::Ok,
        this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setInformativeText(
        QStringLiteral("A teaching calculator for elementary number theory and textbook "
                       "public-key cryptography: every calculation writes its working into the "
                       "log.\n\nLicence: GNU General Public License, version 3 or later.\n\n"
                       "The journal (the log kept between runs): %1")
            .arg(journal));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::openSession(Journaling journaling)
{
    ui->output->setSession(m_session.get());
    if (journaling == Journaling::Off)
        return;
    // The log shows the journal's last lines, the newest in view.
    m_journal = std::make_unique<SessionJournal>();
    m_session->setStore(m_journal.get());
    m_session->restore(m_journal->restore(modcalc::Session::keptLines), modcalc::localNow());
    showJournalNotice();
}

void MainWindow::addHistory()
{
    m_history = new HistoryPanel(*m_session);
    connect(m_history, &HistoryPanel::pressSelected, ui->output, &LogView::showPress);
    connect(m_history, &HistoryPanel::pressActivated, this, &MainWindow::restorePress);
    // The history reads at the size of the face beside it.
    m_history->setFont(ui->centralWidget->font());
    connect(m_desktop->scaledForm(), &ScaledForm::rescaled, m_history,
        [this] { m_history->setFont(ui->centralWidget->font()); });
    m_desktop->setSidePanel(m_history);
    m_desktop->restore();
    // A row longer than the panel shows widens it while the screen has the room.
    connect(m_history->model(), &QAbstractItemModel::rowsInserted, m_desktop,
        &DesktopWindow::fitSidePanel, Qt::QueuedConnection);
    m_actions->history->setChecked(m_desktop->area()->sideWanted());
}

void MainWindow::addNumber()
{
    const QObject *button = sender();
    if (!button)
        return;
    // The object name, not the button's text, decides the digit.
    const QString digit
        = button->objectName().remove(QStringLiteral("pushButton_"), Qt::CaseSensitive);
    activeField->setText(activeField->text() + digit);
}

void MainWindow::TextfieldRotator()
{
    moveActiveField(1);
}

void MainWindow::moveActiveField(int step)
{
    const std::array<QLineEdit *, 4> fields = form::fields(*ui);
    const auto found = std::find(fields.begin(), fields.end(), activeField);
    const int index = found == fields.end() ? 0 : int(found - fields.begin());
    const int count = int(fields.size());
    setActiveField(fields[size_t(((index + step) % count + count) % count)]);
}

void MainWindow::setActiveField(QLineEdit *field)
{
    if (field == activeField)
        return;
    // Disabling a field that has the focus passes the focus on (focusNextPrevChild): that must
    // not move the active field a second time.
    m_movingField = true;
    activeField->setEnabled(false);
    activeField = field;
    activeField->setEnabled(true);
    m_movingField = false;
}

bool MainWindow::focusNextPrevChild(bool next)
{
    if (m_movingField)
        return QMainWindow::focusNextPrevChild(next);
    if (m_desktop)
        return moveFocus(next);
    // The next field the algorithm reads, round them; an algorithm that reads none keeps its.
    const std::array<QLineEdit *, 4> fields = form::fields(*ui);
    const int read = currentAlgorithm().fieldsRead;
    const auto found = std::find(fields.begin(), fields.end(), activeField);
    const int index = found == fields.end() ? 0 : int(found - fields.begin());
    if (read > 0) {
        int target = next ? (index + 1 < read ? index + 1 : 0)
                          : (index > 0 && index <= read ? index - 1 : read - 1);
        setActiveField(fields[size_t(target)]);
    }
    // Typing then appends, as after ">": the focus arrives without selecting the field's text.
    activeField->setFocus(Qt::OtherFocusReason);
    activeField->end(false);
    return true;
}

std::vector<QWidget *> MainWindow::focusChain() const
{
    std::vector<QWidget *> chain;
    const std::array<QLineEdit *, 4> fields = form::fields(*ui);
    const int read = std::clamp(currentAlgorithm().fieldsRead, 0, int(fields.size()));
    chain.insert(chain.end(), fields.begin(), fields.begin() + read);
    chain.push_back(ui->calcButton);
    chain.push_back(m_desktop->algorithmList());
    chain.push_back(ui->output);
    if (m_history && m_history->isVisible())
        chain.push_back(m_history->list());
    return chain;
}

bool MainWindow::moveFocus(bool next)
{
    const std::vector<QWidget *> chain = focusChain();
    const int count = int(chain.size());
    QWidget *focus = QApplication::focusWidget();
    auto found = std::find(chain.begin(), chain.end(), focus);
    if (found == chain.end()) // nothing in the chain: from the active field, read or not
        found = std::find(chain.begin(), chain.end(), activeField);
    int target = 0;
    if (found != chain.end()) {
        const int at = int(found - chain.begin());
        target = ((at + (next ? 1 : -1)) % count + count) % count;
    } else {
        // A field the algorithm does not read goes on to the first field read, or back to the
        // last one (the calculate button when it reads none).
        const int read = int(std::count_if(chain.begin(), chain.end(),
            [](QWidget *widget) { return qobject_cast<QLineEdit *>(widget) != nullptr; }));
        target = next || read == 0 ? 0 : read - 1;
    }
    QWidget *widget = chain[size_t(target)];
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        setActiveField(field);
    // A field reached so selects its text, and typing replaces it, as in any form.
    widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainWindow::clearTextField()
{
    const std::array<QLineEdit *, 4> fields = form::fields(*ui);
    const int index = int(std::find(fields.begin(), fields.end(), activeField) - fields.begin());
    if (!m_session->clear({index, plainText(activeField)})) {
        // The journal goes on with this session: so does the log, as a restart would show it.
        m_session->note("[journal: c could not start a new log; the log stays]\n");
        return;
    }
    activeField->clear();
    showJournalNotice();
    // On every face: on the hand-held a finger has no Ctrl+Z.
    m_notice->showMessage(QStringLiteral("The log is cleared."), QStringLiteral("Undo clear"),
        [this] { undoClear(); });
}

void MainWindow::undoClear()
{
    modcalc::Session::ClearedField cleared;
    const modcalc::Session::Undo undo = m_session->undoClear(&cleared);
    if (undo == modcalc::Session::Undo::Nothing)
        return;
    if (m_notice->actionButton()->isVisible())
        m_notice->dismiss();
    if (undo == modcalc::Session::Undo::Refused) {
        m_session->note("[journal: the clear could not be undone; a restart shows the log as it "
                        "is now]\n");
        return;
    }
    const std::array<QLineEdit *, 4> fields = form::fields(*ui);
    if (cleared.index >= 0 && cleared.index < int(fields.size()))
        fields[size_t(cleared.index)]->setText(qtText(cleared.text));
    showJournalNotice();
}

void MainWindow::restorePress(const modcalc::PressRecord &record)
{
    const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(record.press.key);
    if (!algorithm)
        return;
    selectAlgorithm(int(algorithm - modcalc::catalogue().data()));
    const std::array<QLineEdit *, 4> fields = form::fields(*ui);
    for (size_t i = 0; i < record.press.fields.size() && i < fields.size(); ++i)
        fields[i]->setText(qtText(record.press.fields[i].text));
}

// The journal's going off or on again, on a line of its own at the end of the log, outside the
// journal.
void MainWindow::showJournalNotice()
{
    if (!m_journal)
        return;
    m_session->note(m_journal->takeNotice().toStdString());
    showHeldPresses();
}

void MainWindow::showHeldPresses()
{
    if (!m_journal->journal().holdsUnwritten()) {
        m_notice->setStanding({});
        return;
    }
    m_notice->setStanding(heldPressesText(m_journal->held().presses));
}

QString MainWindow::heldPressesText(int presses) const
{
    const QString problem = m_journal->journal().problem();
    QString text = presses == 0
        ? QStringLiteral("Lines are held in memory only: the journal cannot write them (%1)")
              .arg(problem)
        : presses == 1
        ? QStringLiteral("1 press is held in memory only: the journal cannot write it (%1)")
              .arg(problem)
        : QStringLiteral("%1 presses are held in memory only: the journal cannot write them (%2)")
              .arg(presses)
              .arg(problem);
    // Those that memory's bound let go are in no file at all.
    if (const int lost = m_journal->journal().droppedPresses())
        text += lost == 1 ? QStringLiteral("; 1 more press could not be held at all")
                          : QStringLiteral("; %1 more presses could not be held at all").arg(lost);
    return text;
}

bool MainWindow::isUndoClear(const QEvent *event) const
{
    return (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<const QKeyEvent *>(event)->matches(QKeySequence::Undo)
        && m_session->canUndoClear();
}

bool MainWindow::isUnselectedCopy(const QObject *watched, const QEvent *event) const
{
    if (event->type() != QEvent::ShortcutOverride
        || !static_cast<const QKeyEvent *>(event)->matches(QKeySequence::Copy))
        return false;
    if (watched == ui->output)
        return !ui->output->textCursor().hasSelection();
    if (const auto *field = qobject_cast<const QLineEdit *>(watched))
        return !field->hasSelectedText();
    return false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a field that is not active (and so disabled) makes it the active one; the
    // field then takes the click as any line edit does.
    if (event->type() == QEvent::MouseButtonPress) {
        const std::array<QLineEdit *, 4> fields = form::fields(*ui);
        const auto field = std::find(fields.begin(), fields.end(), watched);
        if (field != fields.end()) {
            setActiveField(*field);
            // A disabled field took no focus from the click: on the desktop, where the keypad
            // takes none, the keys go where it went.
            if (m_desktop)
                (*field)->setFocus(Qt::MouseFocusReason);
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (isUnselectedCopy(watched, event)) {
        // Not accepted: the window's Copy takes the key (the last press's lines).
        return true;
    }
    if (isUndoClear(event)) {
        // Accepting the override delivers the key here instead of to the widget's own undo.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            undoClear();
        return true;
    }
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && qobject_cast<QPushButton *>(watched)) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // On the desktop Space and Return press the focused button (only the calculate button
        // takes the focus there); on the device no key presses one.
        if (m_desktop) {
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && !(key->modifiers() & ~Qt::KeypadModifier)) {
                if (press)
                    static_cast<QPushButton *>(watched)->click();
                return true;
            }
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)
                return QMainWindow::eventFilter(watched, event);
        }
        if (press && typeIntoActiveField(key))
            return true;
        // These would click the focused button: "q" would quit, "c" clear, "n" switch.
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Reached by the keys that the focused widget leaves alone: Return in an input field, any key
// when nothing has the focus.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        activeField->clear();
        return;
    }
    if (focusWidget() == ui->output || !typeIntoActiveField(event))
        QMainWindow::keyPressEvent(event);
}

bool MainWindow::typeIntoActiveField(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        compute();
        return true;
    case Qt::Key_Escape:
        activeField->clear();
        return true;
    case Qt::Key_Backspace:
        // At the end, as the field's own editing, so that Ctrl+Z takes it back.
        activeField->end(false);
        activeField->backspace();
        return true;
    default:
        break;
    }
    // The text, not the key code, so that every keyboard layout types what its keys show.
    const QString text = event->text();
    if (text.size() != 1
        || !(text.at(0) == QLatin1Char('-')
            || (text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))))
        return false;
    activeField->end(false);
    activeField->insert(text);
    return true;
}

void MainWindow::quit()
{
    std::exit(keepWork() ? 0 : 1);
}

void MainWindow::endBySignal(int)
{
    m_endingBySignal = true;
    keepWork();
    // exit() ends the nested event loops too: a dialog open now returns as if cancelled, and
    // none opens after it (QEventLoop::exec returns at once once the application quits). quit()
    // would not do: on Qt 6 it closes the windows first, and closing asks.
    QCoreApplication::exit(m_lostWork ? 1 : 0);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The desktop's close button asks first when closing would leave presses in no file.
    if (m_desktop && m_journal && !m_lostWork && !m_endingBySignal) {
        m_journal->makeDurable();
        const SessionJournal::Held held = m_journal->held();
        if (!held.text.empty()) {
            switch (askBeforeClosing(held.presses)) {
            case CloseChoice::Cancel:
                showHeldPresses();
                event->ignore();
                return;
            case CloseChoice::SaveElsewhere:
                if (!saveLog()) {
                    event->ignore();
                    return;
                }
                m_heldSavedTo = m_savedTo;
                break;
            case CloseChoice::QuitAnyway:
                break;
            }
        }
    }
    keepWork();
    QMainWindow::closeEvent(event);
}

MainWindow::CloseChoice MainWindow::askBeforeClosing(int heldPresses)
{
    if (m_questions.close)
        return m_questions.close(heldPresses);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("modcalc"),
        heldPressesText(heldPresses) + QLatin1Char('.'), QMessageBox::NoButton, this);
    box.setInformativeText(
        QStringLiteral("Save the session to another place before closing, or they are lost."));
    QPushButton *save = box.addButton(QStringLiteral("Save elsewhere…"), QMessageBox::AcceptRole);
    QPushButton *quit = box.addButton(QStringLiteral("Quit anyway"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return CloseChoice::SaveElsewhere;
    if (box.clickedButton() == quit)
        return CloseChoice::QuitAnyway;
    return CloseChoice::Cancel;
}

namespace {

std::string pressCount(int presses)
{
    return std::to_string(presses) + (presses == 1 ? " press" : " presses");
}

const char *isOrAre(int presses)
{
    return presses == 1 ? "is" : "are";
}

const char *itsOrTheir(int presses)
{
    return presses == 1 ? "its" : "their";
}

// The one line over the held presses' lines on standard error: how many, why, and what a save on
// closing (to savedTo) keeps of them; then the lines of those in no file. A save keeps only the
// session since the last "c": the presses held for one a "c" set apart (setApart) are not in it.
std::string heldReport(const SessionJournal::Held &held, const SessionJournal::Held &setApart,
    const QString &cause, const QString &savedTo)
{
    const std::string why = " could not be written to the journal (" + cause.toStdString() + ")";
    if (held.presses == 0)
        return "modcalc: lines of the log" + why + "; they follow\n" + held.text;
    const std::string head = "modcalc: " + pressCount(held.presses) + why;
    const int saved = savedTo.isEmpty() ? 0 : held.presses - setApart.presses;
    if (saved == 0)
        return head + "; " + itsOrTheir(held.presses) + " lines follow\n" + held.text;
    if (setApart.presses == 0)
        return head + " and " + isOrAre(held.presses) + " saved in " + savedTo.toStdString() + "; "
            + itsOrTheir(held.presses) + " lines follow\n" + held.text;
    return head + "; " + std::to_string(saved) + " " + isOrAre(saved) + " saved in "
        + savedTo.toStdString() + ", " + std::to_string(setApart.presses)
        + " from before the last \"c\" " + isOrAre(setApart.presses) + " in no file; "
        + itsOrTheir(setApart.presses) + " lines follow\n" + setApart.text;
}

} // namespace

bool MainWindow::keepWork()
{
    if (m_desktop)
        m_desktop->save();
    if (!m_journal)
        return true;
    m_journal->makeDurable();
    const SessionJournal::Held held = m_journal->held();
    if (held.text.empty())
        return !m_lostWork;
    const SessionJournal::Held setApart = m_journal->heldSetApart();
    if (!m_heldReported) {
        m_heldReported = true;
        // Standard error is what the device's unit keeps (the system journal).
        std::cerr << heldReport(held, setApart, m_journal->heldCause(), m_heldSavedTo)
                  << std::flush;
    }
    m_lostWork = m_heldSavedTo.isEmpty() || setApart.presses > 0;
    return !m_lostWork;
}

void MainWindow::print(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    m_session->print(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!m_session->isPressing())
        showJournalNotice();
}

bool MainWindow::saveSession(const QString &path, QString *error, QString *note) const
{
    return saveSessionDocument(
        *m_session, m_journal.get(), path, QDate::currentDate().toString(Qt::ISODate), error, note);
}

QString MainWindow::askSavePath()
{
    if (m_questions.savePath)
        return m_questions.savePath();
    const QString suggested = QDir::homePath() + QLatin1String("/modcalc-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"))
        + QLatin1String(".txt");
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save the log"), suggested,
        QStringLiteral("Text files (*.txt);;All files (*)"));
}

bool MainWindow::saveLog()
{
    // The hand-held's screen has no room for a file dialog: a dated file in the documents
    // folder, and a line of the log's own that says where.
    const bool dialog = m_desktop || m_questions.savePath;
    const QString path = dialog ? askSavePath() : datedSavePath();
    return !path.isEmpty() && saveTo(path);
}

QString MainWindow::datedSavePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    const QString stem = folder + QLatin1String("/modcalc-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // Two saves within a second go to two files.
    QString path = stem + QLatin1String(".txt");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.txt").arg(n);
    return path;
}

namespace {

// Text for a line of the log's own: a file name may hold a line break.
std::string oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.toStdString();
}

} // namespace

bool MainWindow::saveTo(const QString &path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QString error;
    QString note;
    m_savedTo.clear();
    if (!saveSession(path, &error, &note)) {
        m_session->note("[not saved: " + oneLine(shownPath) + ": " + oneLine(error) + "]\n");
        return false;
    }
    if (!note.isEmpty()) {
        m_session->note("[saved to " + oneLine(shownPath)
            + " without part of the session: " + oneLine(note) + "]\n");
        return false;
    }
    m_savedTo = path;
    if (m_desktop || m_questions.savePath)
        m_notice->showMessage(QStringLiteral("Saved to %1").arg(shownPath));
    else
        m_session->note("[saved to " + oneLine(shownPath) + "]\n");
    return true;
}

void MainWindow::stateRotator()
{
    selectAlgorithm(state + 1);
}

const modcalc::Algorithm &MainWindow::currentAlgorithm() const
{
    return modcalc::catalogue()[size_t(state)];
}

void MainWindow::selectAlgorithm(int index)
{
    // The one place that sets state: it is always an index into the catalogue.
    const int count = int(modcalc::catalogue().size());
    state = (index % count + count) % count;
    if (m_desktop)
        m_desktop->showAlgorithm(state);
    if (m_actions)
        m_actions->showAlgorithm(state);
    changeCalcButton(qtText(currentAlgorithm().key));
    changeLabels();
}

void MainWindow::changeState(const QString &key)
{
    const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(key.toStdString());
    selectAlgorithm(algorithm ? int(algorithm - modcalc::catalogue().data()) : 0);
    if (ui->calcButton->text() != key)
        changeCalcButton(key);
}

void MainWindow::changeCalcButton(const QString &text)
{
    ui->calcButton->setText(text);
    fitTexts();
}

void MainWindow::fitTexts()
{
    textfit::fit(ui->calcButton, ui->calcButton->text());
    for (QLabel *label : form::captions(*ui))
        textfit::fit(label, label->text());
    accessibility::describeAlgorithm(*ui, ui->calcButton->text(), tooltips());
}

accessibility::Tooltips MainWindow::tooltips() const
{
    // Only the desktop has a pointer to hover with.
    return m_desktop ? accessibility::Tooltips::Shown : accessibility::Tooltips::None;
}

void MainWindow::changeLabels()
{
    const modcalc::Algorithm &algorithm = currentAlgorithm();
    const std::array<QLabel *, 4> labels = form::captions(*ui);
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setText(qtText(algorithm.captions[i]));
    if (!algorithm.firstFieldPreset.empty())
        ui->lineEdit_1->setText(qtText(algorithm.firstFieldPreset));
    fitTexts();
}

void MainWindow::compute()
{
    const modcalc::Algorithm &algorithm = currentAlgorithm();
    if (!algorithm.hasCalculation())
        return;
    {
        modcalc::PressScope scope(*m_session);
        LogTrace log(*this);
        const std::array<QLineEdit *, 4> fields = form::fields(*ui);
        const modcalc::FieldTexts texts {
            plainText(fields[0]), plainText(fields[1]), plainText(fields[2]), plainText(fields[3])};
        const modcalc::PressEnd end = modcalc::press(algorithm, texts, log,
            {.traceLineLimit = m_traceLineLimit, .logEndsMidLine = !ui->output->atLineStart()});
        scope.end(modcalc::pressRecord(algorithm, texts, end, modcalc::localNow()));
        if (m_explanation)
            m_explanation->setPress(algorithm, texts);
    }
    // A press ends the undo of "c": its button goes with it.
    if (m_notice->actionButton()->isVisible())
        m_notice->dismiss();
    showJournalNotice();
}
