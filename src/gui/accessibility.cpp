// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"

#include "ui_mainwindow.h"

#include "form.h"

#include <array>

namespace accessibility {

void describe(QWidget *widget, const QString &name, const QString &description, Tooltips tooltips)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
    if (tooltips == Tooltips::Shown)
        widget->setToolTip(description);
}

namespace {

} // namespace

void describeControls(Ui_MainWindow &ui, Tooltips tooltips)
{
    describe(ui.clearButton, QStringLiteral("Clear"),
        QStringLiteral("Clears the active field and the log (Ctrl+Z right after brings both back; "
                       "Escape clears the field alone)"),
        tooltips);
    describe(ui.forwardButton, QStringLiteral("Next field"),
        QStringLiteral("Moves to the next input field, round all four (Tab: the next one the "
                       "algorithm reads)"),
        tooltips);
    describe(ui.nextAlgoButton, QStringLiteral("Next algorithm"),
        QStringLiteral("Selects the next algorithm (Ctrl+Down; Ctrl+Up the one before)"), tooltips);
    describe(ui.button_quit, QStringLiteral("Quit"), QStringLiteral("Quits modcalc"), tooltips);
    for (QPushButton *digit : form::digitButtons(ui))
        describe(digit, digit->text(),
            QStringLiteral("Types %1 into the active field").arg(digit->text()), tooltips);
    describe(ui.output, QStringLiteral("Log"),
        QStringLiteral("The lines of every calculation; Ctrl+S saves them, Ctrl+H shows or hides "
                       "the history of presses"),
        tooltips);
}

void describeAlgorithm(Ui_MainWindow &ui, const QString &key, Tooltips tooltips)
{
    describe(ui.calcButton, QStringLiteral("Calculate %1").arg(key),
        QStringLiteral("Runs %1 on the fields (Return)").arg(key), tooltips);
    const std::array<QLineEdit *, 4> fields = form::fields(ui);
    const std::array<QLabel *, 4> captions = form::captions(ui);
    for (size_t i = 0; i < fields.size(); ++i) {
        QLineEdit *field = fields[i];
        const QString caption = captions[i]->text();
        // "x" marks a field the algorithm does not read.
        const QString description = caption == QLatin1String("x")
            ? QStringLiteral("Field %1: not read by %2").arg(i + 1).arg(key)
            : QStringLiteral("Field %1 of %2: %3").arg(i + 1).arg(key, caption);
        describe(field,
            caption == QLatin1String("x") ? QStringLiteral("Field %1, not used").arg(i + 1)
                                          : caption,
            description, tooltips);
    }
}

} // namespace accessibility
