// SPDX-License-Identifier: GPL-3.0-or-later
// What the journal costs a press, for the smallest press (an RSA decryption that prints a few
// lines), where that fixed cost weighs most: the same presses side by side with the journal kept
// (in a temporary folder on the disk the state folder is on) and with no store at all, at three
// depths:
//   journal/append        Journal::append() of the press's lines and record alone
//   session/...           the press into the session (engine, record, store), no window
//   window/...            calculate clicked on a shown window, until the log has laid it out
// Compare the rows of a pair: the difference is the journal's own cost per press.
//
//   build/ci/bench/bench_journal            (run with QT_QPA_PLATFORM=offscreen or a display)
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

#include "journal.h"
#include "mainwindow.h"
#include "session.h"
#include "sessionjournal.h"
#include "windowdriver.h"

namespace {

const char *const key = "rsa_decrypt";
const modcalc::FieldTexts fields = {"12345", "46327", "46337", "65537"};

// A journal in a folder of its own beside the state folder (the disk the journal lives on),
// removed afterwards.
struct TemporaryJournal
{
    QTemporaryDir folder {QDir::tempPath() + QStringLiteral("/modcalc-bench-XXXXXX")};
    std::unique_ptr<Journal> journal = std::make_unique<Journal>(folder.path());
    TemporaryJournal()
    {
        if (!journal->open())
            qFatal("cannot open the journal in %s", qPrintable(folder.path()));
    }
};

void journalAppend(benchmark::State &state)
{
    TemporaryJournal temporary;
    const modcalc::PressOutput output = modcalc::pressText(key, fields);
    const QByteArray lines = QByteArray::fromStdString(output.text);
    modcalc::PressRecord record = modcalc::pressRecord(
        *modcalc::findAlgorithm(key), fields, output.end, {"2026-01-02", "03:04:05"});
    // Counted, as the session hands a press over.
    record.lineCount = int(lines.count('\n'));
    for (auto _ : state)
        temporary.journal->append(lines, record);
}

void sessionPress(benchmark::State &state, bool journaled)
{
    std::unique_ptr<TemporaryJournal> temporary;
    std::unique_ptr<SessionJournal> store;
    modcalc::Session session;
    if (journaled) {
        temporary = std::make_unique<TemporaryJournal>();
        store = std::make_unique<SessionJournal>(std::move(temporary->journal));
        session.setStore(store.get());
    }
    const modcalc::Algorithm &algorithm = *modcalc::findAlgorithm(key);
    for (auto _ : state)
        modcalc::pressInto(session, algorithm, fields, modcalc::localNow());
}

void windowPress(benchmark::State &state, MainWindow::Journaling journaling)
{
    TemporaryHome home;
    MainWindow window(nullptr, journaling);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("window not exposed");
    while (
        window.findChild<QPushButton *>(QStringLiteral("calcButton"))->text() != QLatin1String(key))
        window.findChild<QPushButton *>(QStringLiteral("nextAlgoButton"))->click();
    for (int i = 0; i < 4; ++i)
        window.findChild<QLineEdit *>(QStringLiteral("lineEdit_%1").arg(i + 1))
            ->setText(QString::fromStdString(fields[size_t(i)]));
    auto *calc = window.findChild<QPushButton *>(QStringLiteral("calcButton"));
    auto *log = window.findChild<QTextEdit *>(QStringLiteral("output"));
    for (auto _ : state) {
        calc->click();
        while (log->document()->lastBlock().layout()->lineCount() == 0)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchmark::RegisterBenchmark("journal/append", journalAppend)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("session/no store", sessionPress, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("session/journal", sessionPress, true)
        ->Unit(benchmark::kMicrosecond);
    // As many presses on each side, so that both logs are as long (the log's length weighs on a
    // press's layout more than the journal does).
    benchmark::RegisterBenchmark("window/journal off", windowPress, MainWindow::Journaling::Off)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(3000);
    benchmark::RegisterBenchmark("window/journal", windowPress, MainWindow::Journaling::Kept)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(3000);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
