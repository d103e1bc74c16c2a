// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <cstdlib>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "calcerror.h"

namespace {

using Arguments = std::array<int, 4>;

// One algorithm of the calculator: what the calculate button shows, the captions of the four
// input fields, and the calculation behind it. Fields are read in order, field k giving argument
// k; the fields captioned "x" are the ones the calculation does not read.
struct Algorithm
{
    const char *key;
    std::array<const char *, 4> captions;
    int fieldsRead;
    const char *resultLabel;
    int64_t (*run)(MainWindow &, const Arguments &); // nullptr: the algorithm has no calculation
};

// In the order the next-algorithm button steps through them; the index is the state code.
const std::array<Algorithm, 13> algorithms = {{
    {"inverse", {"Number", "Euler", "x", "x"}, 2, "Inverse: ",
        [](MainWindow &w, const Arguments &a) -> int64_t {
            return w.calculateInverse(a[0], a[1]);
        }},
    {"rsa_crypt", {"M", "PK", "modolus", "x"}, 3, "RSA Crypted Message: ",
        [](MainWindow &w, const Arguments &a) { return w.calculateRSACrypt(a[0], a[1], a[2]); }},
    {"rsa_sign", {"M", "p", "q", "PK"}, 4, "RSA Signed Message: ",
        [](MainWindow &w, const Arguments &a) {
            return w.calculateRSASign(a[0], a[1], a[2], a[3]);
        }},
    {"rsa_decrypt", {"M", "p", "q", "PK"}, 4, "RSA Decrypted Message: ",
        [](MainWindow &w, const Arguments &a) {
            return w.calculateRSADecrypt(a[0], a[1], a[2], a[3]);
        }},
    {"euler", {"Number", "x", "x", "x"}, 0, nullptr, nullptr},
    {"pocklington", {"Prime", "Factor", "x", "x"}, 2, "Pocklingtons Theorem: ",
        [](MainWindow &w, const Arguments &a) -> int64_t {
            return w.calculatePocklington(a[0], a[1]);
        }},
    {"gcd", {"a", "b", "x", "x"}, 2, "",
        [](MainWindow &w, const Arguments &a) { return w.gcd(a[0], a[1]); }},
    {"power", {"Factor", "Number", "Power", "Modulu"}, 4, "Power: ",
        [](MainWindow &w, const Arguments &a) { return w.calculatePower(a[0], a[1], a[2], a[3]); }},
    {"order", {"Element", "Modulu", "Euler", "x"}, 3, "Order: ",
        [](MainWindow &w, const Arguments &a) -> int64_t {
            return w.calculateOrder(a[0], a[1], a[2]);
        }},
    {"primitiv", {"Euler", "Modulu", "x", "x"}, 2, "Primitve Element: ",
        [](MainWindow &w, const Arguments &a) -> int64_t {
            return w.calculatePrimitivElement(a[0], a[1]);
        }},
    {"RabinCrypt", {"Message", "Modulu", "x", "x"}, 2, "Rabin Crypt: ",
        [](MainWindow &w, const Arguments &a) -> int64_t {
            return w.calculateRabinCrypt(a[0], a[1]);
        }},
    {"RabinDecrypt", {"Message", "p", "q", "x"}, 3, "Rabin DeCrypt: ",
        [](MainWindow &w, const Arguments &a) -> int64_t {
            return w.calculateRabinDeCrypt(a[0], a[1], a[2]);
        }},
    {"isPrime", {"Number", "x", "x", "x"}, 1, "Is Prime: ",
        [](MainWindow &w, const Arguments &a) -> int64_t { return w.calculateIsPrime(a[0]); }},
}};

constexpr int powerState = 7;

const Algorithm &algorithmOf(int code)
{
    return (code >= 0 && code < int(algorithms.size())) ? algorithms[size_t(code)] : algorithms[0];
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , activeField(nullptr)
    , state(0)
{
    setWindowFlags(Qt::FramelessWindowHint);
    ui->setupUi(this);

    const std::array<QPushButton *, 10> digits = {ui->pushButton_0, ui->pushButton_1,
        ui->pushButton_2, ui->pushButton_3, ui->pushButton_4, ui->pushButton_5, ui->pushButton_6,
        ui->pushButton_7, ui->pushButton_8, ui->pushButton_9};
    for (QPushButton *digit : digits)
        connect(digit, &QPushButton::clicked, this, &MainWindow::addNumber);
    connect(ui->nextAlgoButton, &QPushButton::clicked, this, &MainWindow::stateRotator);
    connect(ui->forwardButton, &QPushButton::clicked, this, &MainWindow::TextfieldRotator);
    connect(ui->clearButton, &QPushButton::clicked, this, &MainWindow::clearTextField);
    connect(ui->calcButton, &QPushButton::clicked, this, &MainWindow::compute);
    connect(ui->button_quit, &QPushButton::clicked, this, &MainWindow::quit);
    for (QPushButton *button : ui->centralWidget->findChildren<QPushButton *>())
        button->installEventFilter(this);

    // The log follows its newest line until the user scrolls or edits it: after a long
    // calculation the layout of a fresh log goes on in the event loop and the scroll range
    // grows after compute() has returned.
    QScrollBar *logBar = ui->output->verticalScrollBar();
    connect(logBar, &QScrollBar::rangeChanged, this, [this, logBar](int, int maximum) {
        if (m_followLogEnd)
            logBar->setValue(maximum);
    });
    connect(logBar, &QScrollBar::actionTriggered, this, [this] { m_followLogEnd = false; });
    connect(ui->output->document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_logEditing)
            m_followLogEnd = false;
    });

    activeField = ui->lineEdit_1;
    activeField->setEnabled(true);
    state = 0;
    changeCalcButton(QStringLiteral("inverse"));
    changeLabels();
}

MainWindow::~MainWindow()
{
    delete ui;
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
    activeField->setEnabled(false);
    if (activeField == ui->lineEdit_1)
        activeField = ui->lineEdit_2;
    else if (activeField == ui->lineEdit_2)
        activeField = ui->lineEdit_3;
    else if (activeField == ui->lineEdit_3)
        activeField = ui->lineEdit_4;
    else if (activeField == ui->lineEdit_4)
        activeField = ui->lineEdit_1;
    activeField->setEnabled(true);
}

void MainWindow::clearTextField()
{
    activeField->clear();
    m_logEditing = true;
    ui->output->clear();
    m_logEditing = false;
#ifdef __GLIBC__
    // The log's lines are many small blocks that glibc keeps for reuse; give the pages back so
    // "c" returns the log's memory to the device.
    malloc_trim(0);
#endif
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && qobject_cast<QPushButton *>(watched)) {
        const auto *key = static_cast<const QKeyEvent *>(event);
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
    case Qt::Key_Backspace: {
        QString text = activeField->text();
        text.chop(1);
        activeField->setText(text);
        return true;
    }
    default:
        break;
    }
    // The text, not the key code, so that every keyboard layout types what its keys show.
    const QString text = event->text();
    if (text.size() != 1
        || !(text.at(0) == QLatin1Char('-')
            || (text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))))
        return false;
    activeField->setText(activeField->text() + text);
    return true;
}

void MainWindow::quit()
{
    std::exit(0);
}

void MainWindow::print(const QString &text)
{
    if (m_calculating) {
        const int lines = int(text.count(QLatin1Char('\n')));
        if (m_traceLines + lines > m_traceLineLimit)
            throw CalculationStopped(
                "trace longer than " + std::to_string(m_traceLineLimit) + " lines");
        m_traceLines += lines;
    }
    const bool ownEdit = !m_logEditing;
    if (ownEdit)
        setLogUndo(false);
    // Insert at the end as plain text: whatever the user typed or selected in the log, and
    // wherever its cursor stands, the existing content is left exactly as it is.
    QTextCursor end(ui->output->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text, QTextCharFormat());
    if (ownEdit) {
        setLogUndo(true);
        scrollLogToEnd();
    }
}

// The program's own appends and trims stay out of the undo history: it would hold a copy of
// every line (about 60 bytes a line), and its positions go stale once the oldest lines leave.
// The user's typing in the log can be undone until the next calculation.
void MainWindow::setLogUndo(bool enabled)
{
    m_logEditing = !enabled;
    ui->output->document()->setUndoRedoEnabled(enabled);
}

// Drops the oldest lines until the log has at most `keep` blocks. Removing them on their own,
// before the calculation's edit block, lets the layout keep the remaining lines and only move
// them up; and the log stays far below the height where Qt's text layout stops working (its
// fixed-point page height ends at 8,388,607 pixels, about 600,000 lines).
void MainWindow::trimLog(int keep)
{
    QTextDocument *log = ui->output->document();
    const int excess = log->blockCount() - keep;
    if (excess <= 0)
        return;
    QTextCursor oldest(log);
    oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
    oldest.removeSelectedText();
}

void MainWindow::scrollLogToEnd()
{
    m_followLogEnd = true;
    QScrollBar *bar = ui->output->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void MainWindow::stateRotator()
{
    const int next = (state >= 0 && state < int(algorithms.size()) - 1) ? state + 1 : 0;
    changeState(QLatin1String(algorithms[size_t(next)].key));
}

void MainWindow::changeState(const QString &key)
{
    state = 0;
    for (size_t code = 0; code < algorithms.size(); ++code) {
        if (key == QLatin1String(algorithms[code].key)) {
            state = int(code);
            break;
        }
    }
    changeCalcButton(key);
    changeLabels();
}

void MainWindow::changeCalcButton(const QString &text)
{
    ui->calcButton->setText(text);
}

void MainWindow::changeLabels()
{
    const Algorithm &algorithm = algorithmOf(state);
    QLabel *const labels[] = {ui->label_1, ui->label_2, ui->label_3, ui->label_4};
    for (size_t i = 0; i < 4; ++i)
        labels[i]->setText(QLatin1String(algorithm.captions[i]));
    if (state == powerState)
        ui->lineEdit_1->setText(QStringLiteral("1"));
}

// An empty field counts as 0. Any other text that is not a 32-bit integer stops the calculation
// before it prints anything: taking it as 0 would report a result about 0 as one about the
// number the user keyed in.
static Arguments readFields(const std::array<const QLineEdit *, 4> &fields, int count)
{
    Arguments arguments {};
    for (int i = 0; i < count; ++i) {
        const QString text = fields[size_t(i)]->text();
        bool ok = text.isEmpty();
        if (!ok)
            arguments[size_t(i)] = text.toInt(&ok);
        if (!ok)
            throw CalculationStopped("field " + std::to_string(i + 1) + " is not a 32-bit integer");
    }
    return arguments;
}

void MainWindow::compute()
{
    const int code = state;
    if (code < 0 || code >= int(algorithms.size()) || !algorithms[size_t(code)].run)
        return;
    const Algorithm &algorithm = algorithms[size_t(code)];

    setLogUndo(false);
    trimLog(keptLogLines);
    // One edit block for the whole calculation: the log is laid out once.
    QTextCursor block(ui->output->document());
    block.beginEditBlock();
    m_calculating = true;
    m_traceLines = 0;
    try {
        const int64_t result = algorithm.run(*this,
            readFields({ui->lineEdit_1, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4},
                algorithm.fieldsRead));
        m_calculating = false;
        print(QLatin1String(algorithm.resultLabel) + QString::number(result) + QLatin1Char('\n'));
    } catch (const std::exception &stop) {
        m_calculating = false;
        if (!ui->output->document()->lastBlock().text().isEmpty())
            print(QStringLiteral("\n"));
        print(QStringLiteral("Error: ") + QString::fromUtf8(stop.what()) + QLatin1Char('\n'));
    }
    block.endEditBlock();
    setLogUndo(true);
    scrollLogToEnd();
}
