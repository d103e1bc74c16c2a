// SPDX-License-Identifier: GPL-3.0-or-later
// Drives one shown MainWindow through its widgets only (object names, clicks, the log's
// document), so that the same source builds against any version of the window. Each press is
// timed from the click until the layout has reached the log's last line, as a user waits for it.
// Prints one line of "name=value" figures.
//
//   sidebyside table N      N presses of the 1000-row inverse table, each in a fresh window
//   sidebyside primitiv N   N presses of primitiv modulo 2^31-1, each in a fresh window
//   sidebyside kept N       N presses of the 1000-row table, the log kept
//   sidebyside capped N     N capped presses (a 100,000-line trace), the log kept, 300 ms after
//   each
//   sidebyside journal N    N capped presses, each in a fresh window: from the click until the
//   journal holds the press, and until the log shows it
//   sidebyside tiny N       N presses of a small RSA decryption (a few lines), the log kept:
//   the fixed cost of a press, where the journal's share is largest
//
// The journal, where the window keeps one, goes to a temporary XDG_STATE_HOME of each window's
// own (so that a fresh window starts with an empty log), unless XDG_STATE_HOME is set.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "../procstatus.h"
#include "mainwindow.h"

namespace {

double cpuMilliseconds();

bool ownStateFolders = false;

class Driver
{
public:
    Driver()
    {
        if (ownStateFolders)
            qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
        m_window = std::make_unique<MainWindow>(nullptr);
        m_window->show();
        while (!m_window->windowHandle() || !m_window->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_log = child<QTextEdit>("output");
    }

    template<typename W> W *child(const char *name)
    {
        W *widget = m_window->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

    void select(const char *key)
    {
        // Round the cycle once at most: the window's own buttons tell where it ends, whatever
        // the version's catalogue.
        auto *calc = child<QAbstractButton>("calcButton");
        const QString start = calc->text();
        while (calc->text() != QLatin1String(key)) {
            child<QAbstractButton>("nextAlgoButton")->click();
            if (calc->text() == start)
                qFatal("no algorithm %s", key);
        }
    }

    void setFields(const QString &first, const QString &second)
    {
        child<QLineEdit>("lineEdit_1")->setText(first);
        child<QLineEdit>("lineEdit_2")->setText(second);
    }

    void setFields(const QStringList &texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            child<QLineEdit>(QByteArray("lineEdit_" + QByteArray::number(i + 1)).constData())
                ->setText(texts[i]);
    }

    void settle()
    {
        while (m_log->document()->lastBlock().layout()->lineCount() == 0)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void idle(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The press's wall-clock and processor time in milliseconds; on a busy machine the second
    // is the steadier figure.
    // Not inlined, so that a profiler can measure exactly the presses (callgrind
    // --toggle-collect=*press*).
    [[gnu::noinline]] std::pair<double, double> press()
    {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuMilliseconds();
        child<QAbstractButton>("calcButton")->click();
        settle();
        return {double(timer.nsecsElapsed()) / 1e6, cpuMilliseconds() - cpuBefore};
    }

    // The press's milliseconds until the journal holds it whole (its last line is the capped
    // press's error line), checked whenever the document changes and after the click, and
    // until the layout has settled.
    std::pair<double, double> pressUntilJournaled()
    {
        const QString path = m_state.path() + QStringLiteral("/modcalc/log.txt");
        QElapsedTimer timer;
        double journaled = -1;
        const auto check = [&] {
            if (journaled >= 0)
                return;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.size() > 64 && file.seek(file.size() - 64)
                && file.readAll().endsWith("Error: trace longer than 100000 lines\n"))
                journaled = double(timer.nsecsElapsed()) / 1e6;
        };
        const QMetaObject::Connection connection
            = QObject::connect(m_log->document(), &QTextDocument::contentsChange, check);
        timer.start();
        child<QAbstractButton>("calcButton")->click();
        check();
        settle();
        check();
        QObject::disconnect(connection);
        return {journaled, double(timer.nsecsElapsed()) / 1e6};
    }

    int logLines() const { return m_log->document()->blockCount(); }

private:
    QTemporaryDir m_state;
    std::unique_ptr<MainWindow> m_window;
    QTextEdit *m_log = nullptr;
};

double cpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double mean(const std::vector<double> &values, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += values[i];
    return sum / double(count);
}

void printTimes(const char *name, const std::vector<double> &times)
{
    std::printf(" %s=", name);
    for (size_t i = 0; i < times.size(); ++i)
        std::printf("%s%.2f", i ? "," : "", times[i]);
}

struct Times
{
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(std::pair<double, double> press)
    {
        wall.push_back(press.first);
        cpu.push_back(press.second);
    }
    void print() const
    {
        printTimes("wall_ms", wall);
        printTimes("cpu_ms", cpu);
    }
};

int emptyLogPresses(const char *key, const QString &first, const QString &second, int count)
{
    Times times;
    int lines = 0;
    // The first window fills the process's caches (fonts, glyphs) and is not counted.
    for (int i = -1; i < count; ++i) {
        Driver driver;
        driver.select(key);
        driver.setFields(first, second);
        driver.idle(20);
        const auto press = driver.press();
        if (i >= 0)
            times.add(press);
        lines = driver.logLines();
    }
    std::printf("median_wall_ms=%.3f median_cpu_ms=%.3f lines=%d", median(times.wall),
        median(times.cpu), lines);
    times.print();
    return 0;
}

int keptPresses(int count)
{
    Driver driver;
    driver.select("inverse");
    driver.setFields(QStringLiteral("-10"), QStringLiteral("7"));
    Times times;
    for (int i = 0; i < count; ++i)
        times.add(driver.press());
    const size_t n = times.wall.size();
    const auto ratio
        = [n](const std::vector<double> &t) { return mean(t, n - 3, 3) / mean(t, 0, 3); };
    // The last half as a whole too: the presses that trim the log are among them.
    const size_t half = n / 2;
    std::printf("first3_wall_ms=%.3f last3_wall_ms=%.3f last3_cpu_ms=%.3f ratio_wall=%.3f "
                "ratio_cpu=%.3f half_ratio_wall=%.3f half_ratio_cpu=%.3f half_max_wall_ms=%.3f "
                "lines=%d",
        mean(times.wall, 0, 3), mean(times.wall, n - 3, 3), mean(times.cpu, n - 3, 3),
        ratio(times.wall), ratio(times.cpu),
        mean(times.wall, n - half, half) / mean(times.wall, 0, 3),
        mean(times.cpu, n - half, half) / mean(times.cpu, 0, 3),
        *std::max_element(times.wall.end() - long(half), times.wall.end()), driver.logLines());
    times.print();
    return 0;
}

int tinyPresses(int count)
{
    Driver driver;
    driver.select("rsa_decrypt");
    driver.setFields({QStringLiteral("12345"), QStringLiteral("46327"), QStringLiteral("46337"),
        QStringLiteral("65537")});
    // The first presses fill the process's caches (fonts, glyphs) and are not counted.
    for (int i = 0; i < 20; ++i)
        driver.press();
    Times times;
    for (int i = 0; i < count; ++i)
        times.add(driver.press());
    std::printf("median_wall_ms=%.4f median_cpu_ms=%.4f lines=%d", median(times.wall),
        median(times.cpu), driver.logLines());
    return 0;
}

int cappedPresses(int count)
{
    Driver driver;
    driver.select("primitiv");
    driver.setFields(QStringLiteral("400000"), QStringLiteral("1000000"));
    Times times;
    std::vector<double> resident;
    for (int i = 0; i < count; ++i) {
        times.add(driver.press());
        driver.idle(300);
        resident.push_back(statusMegabytes("VmRSS"));
    }
    const auto later = [](const std::vector<double> &t) {
        return median(std::vector<double>(t.begin() + 1, t.end()));
    };
    std::printf("first_wall_ms=%.1f later_median_wall_ms=%.1f ratio_wall=%.3f ratio_cpu=%.3f "
                "peak_VmHWM_MB=%.1f max_VmRSS_after_MB=%.1f lines=%d",
        times.wall[0], later(times.wall), later(times.wall) / times.wall[0],
        later(times.cpu) / times.cpu[0], statusMegabytes("VmHWM"),
        *std::max_element(resident.begin(), resident.end()), driver.logLines());
    times.print();
    return 0;
}

int journaledPresses(int count)
{
    std::vector<double> journaled;
    std::vector<double> shown;
    // The first window fills the process's caches (fonts, glyphs) and is not counted.
    for (int i = -1; i < count; ++i) {
        Driver driver;
        driver.select("primitiv");
        driver.setFields(QStringLiteral("400000"), QStringLiteral("1000000"));
        driver.idle(20);
        const auto press = driver.pressUntilJournaled();
        if (i >= 0) {
            journaled.push_back(press.first);
            shown.push_back(press.second);
        }
    }
    std::printf("journaled_ms=%.1f shown_ms=%.1f", median(journaled), median(shown));
    printTimes("journaled_ms_all", journaled);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    ownStateFolders = qEnvironmentVariableIsEmpty("XDG_STATE_HOME");
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const int count = args.value(2, QStringLiteral("10")).toInt();
    int status = 2;
    if (mode == QLatin1String("table"))
        status = emptyLogPresses("inverse", QStringLiteral("-10"), QStringLiteral("7"), count);
    else if (mode == QLatin1String("primitiv"))
        status = emptyLogPresses(
            "primitiv", QStringLiteral("2147483646"), QStringLiteral("2147483647"), count);
    else if (mode == QLatin1String("kept") && count >= 6)
        status = keptPresses(count);
    else if (mode == QLatin1String("tiny") && count >= 1)
        status = tinyPresses(count);
    else if (mode == QLatin1String("capped") && count >= 2)
        status = cappedPresses(count);
    else if (mode == QLatin1String("journal") && ownStateFolders)
        status = journaledPresses(count);
    else
        std::fprintf(stderr, "usage: sidebyside table|primitiv|kept|tiny|capped|journal COUNT\n");
    std::printf("\n");
    return status;
}
