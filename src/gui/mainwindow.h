// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a click becomes a log line
// ------------------------------
// The window is a fixed 320x240 form (mainwindow.ui). Every button is wired to one of the six
// public slots below and runs synchronously on the GUI thread:
//  - the digit buttons, ">" and "c" edit the four input fields and the log (addNumber,
//    TextfieldRotator, clearTextField); "q" ends the process (quit);
//  - "n" steps through the algorithms of the catalogue (catalogue.h) (stateRotator, through
//    selectAlgorithm), which sets the calculate button's text and the four captions;
//  - the calculate button (compute) hands the current algorithm and the four field texts to
//    modcalc::press (press.h), which parses the fields the algorithm reads, runs its calculation
//    and prints the result line or one "Error: ..." line; the log is the press's trace;
//  - a physical keyboard types into the active field and calculates (eventFilter on the
//    buttons, keyPressEvent), but never presses a button.
// The window has two faces (Face): on the device, the form itself, frameless at 320x240; on a
// desktop, a framed window that scales the form (desktopwindow.h) under a menu bar. The window's
// commands are QActions (windowactions.h): one action is the menu entry, its keys and what a
// button does; F1 opens the guide compiled into the program (guidewindow.h), and Ctrl+E the
// explanation of the latest press beside the log (explanationpane.h). On both faces, captions
// and the calculate button's key are fitted to their widgets (textfit.h), the fields are drawn
// to be read (fieldlook.h) and every control has an accessible name (accessibility.h).
// What the log holds is the window's session (session.h): the presses with their records, the
// log's bound and the undo of "c", kept in the journal (sessionjournal.h) unless --no-journal.
// The log (LogView, logview.h) and, on the desktop face, the history beside it (history.h,
// Ctrl+H) only show it; the window wires them: compute() runs a press in the session with its
// record, "c" clears it and Ctrl+Z right after takes that back, "q", closing and SIGTERM
// (main.cpp) make the journal durable, Ctrl+S saves the session's document and a notice over
// the log says where. A history row shows its press in the log, and activating it puts the
// press's algorithm and fields back.
// The calculations are plain functions without Qt (calculations.h), one source file per family
// (arithmetic.cpp, order.cpp, inverse.cpp, rsa.cpp, pocklington.cpp, rabin.cpp); they write
// their text to a modcalc::Trace and do their integer work through intmath.h. The calculate*
// members below forward to them with the log as the trace (calculationmembers.cpp). The command
// line (commandline.h) presses the same way with standard output as the trace.

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "accessibility.h"

class DesktopWindow;
class ExplanationPane;
class GuideWindow;
class HistoryPanel;
class SessionJournal;
class TransientNotice;
class WindowActions;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class Ui_MainWindow;
namespace modcalc {
struct Algorithm;
struct PressRecord;
class Session;
} // namespace modcalc

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Whether the log keeps a journal in the state folder (journal.h); --no-journal turns it off.
    enum class Journaling { Kept, Off };

    // Device: the form as it is, frameless at 320x240, for the hand-held's own screen.
    // Desktop: an ordinary window, titled and framed, whose face scales with it.
    enum class Face { Device, Desktop };
    // Desktop on the desktop platforms (xcb, wayland), else Device.
    static Face platformFace();

    explicit MainWindow(QWidget *parent = nullptr, Journaling journaling = Journaling::Kept,
        Face face = Face::Device);
    ~MainWindow() override;

    // The desktop face's window (zoom, remembered size); nullptr on the device face.
    DesktopWindow *desktopWindow() const { return m_desktop; }
    // The explanation pane (View → Explanation, Ctrl+E); nullptr on the device face.
    ExplanationPane *explanationPane() const { return m_explanation; }
    // The history beside the log; nullptr on the device face.
    HistoryPanel *history() const { return m_history; }
    // The notice over the log (where a save went, the undo of "c").
    TransientNotice *notice() const { return m_notice; }
    // The window's commands: the menu bar's actions on the desktop, its shortcuts on both faces.
    WindowActions *actions() const { return m_actions; }
    // The text of the last press the log holds (Copy with nothing selected), or empty.
    QString lastPressText() const;
    // What the log and the history show.
    modcalc::Session &session() const { return *m_session; }
    // Writes the session since the last "c" to path as its document, from the journal when the
    // window keeps one; whole or not at all. *note says what it could not include.
    bool saveSession(const QString &path, QString *error, QString *note) const;

    // Whether work was lost on the way out: presses no file has (keepWork() said so on standard
    // error). The process then ends with status 1.
    bool lostWork() const { return m_lostWork; }

    // Writes the document to path and says how it went: where it went in the notice over the
    // log, a failure (or a document without part of the session) in a line of the log's own.
    // True when the whole session is in the file.
    bool saveTo(const QString &path);

    // What closing the desktop window does while presses are held in memory that no file has.
    enum class CloseChoice { SaveElsewhere, QuitAnyway, Cancel };
    // The questions the window asks: the file to save to (empty: none) and, with presses held,
    // what closing should do. Dialogs unless set otherwise (tests answer them).
    struct Questions
    {
        std::function<QString()> savePath;
        std::function<CloseChoice(int heldPresses)> close;
    };
    void setQuestions(Questions questions) { m_questions = std::move(questions); }

    // Lowers the trace bound (tests and fuzzing keep runaway calculations cheap with it); the
    // bound the app runs with is modcalc::maxTraceLines (press.h).
    void setTraceLineLimit(int lines) { m_traceLineLimit = lines; }

    // The algorithm the calculate button runs: the catalogue's entry at state.
    const modcalc::Algorithm &currentAlgorithm() const;
    // Makes the catalogue's algorithm at index current, counting round the catalogue (one past
    // the last is the first): the calculate button shows its key, the captions its captions, and
    // field 1 takes its preset.
    void selectAlgorithm(int index);

public slots:
    void addNumber();
    void stateRotator();
    void TextfieldRotator();
    void clearTextField();
    void compute();
    void quit();
    // SIGTERM, SIGINT or SIGHUP (main.cpp): one last write of the journal, the presses still
    // held on standard error, and every event loop ends, the application's and any dialog's
    // (the close question, the save dialog), with status 1 when presses were lost, else 0.
    // Nothing is asked: a service manager does not wait for an answer.
    void endBySignal(int signal);
    // Ctrl+Z right after "c": the log, its journal and the cleared field as they were.
    void undoClear();
    // Edit > Undo: the "c" while it can be taken back, else the typing in the log (when it has
    // the focus) or in the active field.
    void undo();
    // Edit > Copy: the log's selection, else the active field's, else the last press's lines.
    void copy();
    // F1: the guide at the current algorithm's section, or the whole guide; the guide's window.
    GuideWindow *showGuide(bool whole);
    // Help > About modcalc: its version, its licence and where its journal is.
    void showAbout();
    // Puts a press's algorithm and the texts of the fields it read back, ready to calculate.
    void restorePress(const modcalc::PressRecord &record);

public:
    // Appends text to the end of the log as plain text, adding nothing of its own.
    void print(const QString &text);

    // Selects the algorithm with this key; the calculate button shows the key as given. A key
    // that is no algorithm's selects the first.
    void changeState(const QString &key);
    void changeLabels();
    void changeCalcButton(const QString &text);
    // Moves the active field by step places (1: as ">" does, -1: back), round the four.
    void moveActiveField(int step);
    // Makes this field (one of the four) the active one.
    void setActiveField(QLineEdit *field);

    // The calculations of calculations.h, printing to the log (calculationmembers.cpp).
    // Elementary arithmetic (arithmetic.cpp)
    int64_t gcd(int a, int b);
    int calculateIsPrime(int n);
    int64_t calculatePower(int factor, int base, int exponent, int modulus);

    // Multiplicative order and primitive element (order.cpp)
    int calculateOrder(int element, int modulus, int euler);
    int calculatePrimitivElement(int euler, int modulus);

    // Modular inverse (inverse.cpp)
    int calculateInverse(int number, int modulus);

    // RSA (rsa.cpp)
    int64_t calculateRSACrypt(int message, int exponent, int modulus);
    int64_t calculateRSASign(int message, int p, int q, int publicExponent);
    int64_t calculateRSADecrypt(int cryptogram, int p, int q, int publicExponent);

    // Pocklington's primality certificate (pocklington.cpp)
    int calculatePocklington(int prime, int factor);
    int PocklingtonFirstTest(int prime, int factor);
    int PocklingtonSecondTest(int prime, int factor);
    int PocklingtonThirdTest(int prime, int factor);

    // Rabin cryptosystem (rabin.cpp)
    int calculateRabinCrypt(int message, int modulus);
    int isMirrored(int value);
    int halfNumber(int value);
    int calculateRabinDeCrypt(int cryptogram, int p, int q);

protected:
    // A physical keyboard types into the active field wherever the focus is (buttons take it on
    // click): digits and "-" append, Backspace takes the last character, Escape empties it (the
    // log stays), Return or Enter calculates. The log keeps its own keys while it has the focus,
    // and no key can press a button, so none quits or clears the log; Ctrl+Down and
    // Ctrl+PageDown select the next algorithm, Ctrl+Up and Ctrl+PageUp the one before. A click
    // on a field makes it the active one.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The desktop's close button or the session ending: the journal is made durable first, and
    // with presses held the desktop asks what to do (not once a signal ends the program).
    void closeEvent(QCloseEvent *event) override;
    // Tab and Shift+Tab: on the device, the active field over the fields the algorithm reads (the
    // log keeps its own Tab); on the desktop, the focus through focusChain() and round.
    bool focusNextPrevChild(bool next) override;

private:
    void connectButtons();
    void addShortcuts();
    // The session, kept in the journal unless journaling is off, shown by the log.
    void openSession(Journaling journaling);
    // The desktop face's history beside the log.
    void addHistory();
    // The journal's notice, if it has one, as a line of the log's own; and while presses are
    // held in memory, the standing notice over the log with their number.
    void showJournalNotice();
    void showHeldPresses();
    QString heldPressesText(int presses) const;
    bool typeIntoActiveField(const QKeyEvent *event);
    // The desktop's Tab order: the fields the algorithm reads (the catalogue's fieldsRead), the
    // calculate button, the list of algorithms, the log, and the history when it is shown.
    std::vector<QWidget *> focusChain() const;
    bool moveFocus(bool next);
    // Ctrl+Z while a "c" can be taken back, whichever widget has the focus.
    bool isUndoClear(const QEvent *event) const;
    // Ctrl+C on the log or a field with nothing selected: the window's Copy.
    bool isUnselectedCopy(const QObject *watched, const QEvent *event) const;
    // Ctrl+S: the journal since the last "c" to a file chosen in a dialog, on the device face to
    // a dated file in the documents folder; true when it holds the whole session.
    bool saveLog();
    static QString datedSavePath();
    QString askSavePath();
    CloseChoice askBeforeClosing(int heldPresses);
    // Fits the captions and the calculate button's key to their widgets, and names the fields
    // and the button after them.
    void fitTexts();
    // Before the process ends: the journal durable, the desktop window's size kept. False when
    // presses are still held in memory that no file has: their lines then go to standard error
    // (once), under a line saying how many and why.
    bool keepWork();
    // Whether controls show their descriptions as tooltips (on the desktop face).
    accessibility::Tooltips tooltips() const;

    Ui_MainWindow *ui;
    QLineEdit *activeField;
    int state;

    int m_traceLineLimit;
    DesktopWindow *m_desktop = nullptr;
    HistoryPanel *m_history = nullptr;
    ExplanationPane *m_explanation = nullptr;
    TransientNotice *m_notice = nullptr;
    WindowActions *m_actions = nullptr;
    GuideWindow *m_guide = nullptr;
    std::unique_ptr<SessionJournal> m_journal; // null with --no-journal
    std::unique_ptr<modcalc::Session> m_session;
    bool m_movingField = false; // the active field is being switched
    bool m_lostWork = false; // keepWork() found presses no file has, and said so
    bool m_heldReported = false; // keepWork() wrote the held presses to standard error
    bool m_endingBySignal = false; // endBySignal() ran: closing asks nothing
    QString m_savedTo; // the last save that held the whole session
    QString m_heldSavedTo; // the file the held presses were saved to on closing
    Questions m_questions;
};
