// SPDX-License-Identifier: GPL-3.0-or-later
// Fills in the worked examples and the quoted logs of docs/guide.md from the real window and saves
// a picture of the window after each example into docs/. Run through scripts/guide.sh.
// Usage: modcalc_guide <path to docs/guide.md>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include "guideexamples.h"

// Reads the guide, runs each example found in it and splices the fresh regions between the
// untouched stretches of text. The guide is written back only after every example has run, so a
// failure on the way leaves it as it was, though pictures saved before the failure stay. A wrong
// argument count exits with 2, and a failed read, example search, picture or open for writing with
// 1.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <docs/guide.md>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString guide = QString::fromUtf8(file.readAll());
    file.close();

    QStringList errors;
    const QList<GuideExample> examples = findGuideExamples(guide, &errors);
    for (const QString &error : errors)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    if (!errors.isEmpty())
        return 1;

    const QDir docs = QFileInfo(path).absoluteDir();
    QString updated;
    qsizetype copied = 0;
    for (const GuideExample &example : examples) {
        const QString picturePath
            = example.withPicture ? docs.filePath(guidePictureName(example)) : QString();
        const ExampleRun run = runGuideExample(example, picturePath);
        if (example.withPicture && !run.pictureSaved) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(picturePath));
            return 1;
        }
        // copied is the end of the previous region: after one ending at 20, an example beginning
        // at 50 first takes the 30 characters between. The examples must therefore come in text
        // order without overlapping.
        updated += guide.mid(copied, example.begin - copied) + guideRegion(example, run);
        copied = example.end;
        std::printf("%s: %s, %lld log lines%s%s\n", qPrintable(example.key),
            qPrintable(example.fields.join(QLatin1Char(' '))),
            static_cast<long long>(run.log.count(QLatin1Char('\n'))),
            example.withPicture ? ", " : "", qPrintable(guidePictureName(example)));
    }
    updated += guide.mid(copied);

    if (updated != guide) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        file.write(updated.toUtf8());
        std::printf("%s updated\n", argv[1]);
    } else {
        std::printf("%s unchanged\n", argv[1]);
    }
    return 0;
}
