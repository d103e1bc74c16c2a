// SPDX-License-Identifier: GPL-3.0-or-later
// Every input of the fuzz corpus (fuzz/corpus: the worked examples, and as regress-* every input
// that ever made the fuzz target fail) replayed on a shown window, with its invariants checked
// after each action.
#include <QDir>
#include <QFile>
#include <QTest>

#include "fuzzinput.h"
#include "mainwindow.h"
#include "temporaryhome.h"
#include "windowmonkey.h"

class FuzzCorpusTest : public QObject
{
    Q_OBJECT

private slots:
    void corpusInput_data();
    void corpusInput();
};

void FuzzCorpusTest::corpusInput_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(MODCALC_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    QVERIFY(names.contains(QStringLiteral("seed-inverse-7-40")));
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

void FuzzCorpusTest::corpusInput()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // As the fuzz target: no journal, and nothing of the real home.
    TemporaryHome home;
    MainWindow window(nullptr, MainWindow::Journaling::Off);
    window.setTraceLineLimit(fuzzinput::traceLines);
    window.show();
    WindowMonkey monkey(window);
    const QString violation = fuzzinput::run(
        monkey, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    QVERIFY2(violation.isEmpty(), qPrintable(violation));
}

QTEST_MAIN(FuzzCorpusTest)
#include "tst_fuzzcorpus.moc"
