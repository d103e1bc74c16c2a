// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"

#include "ui_mainwindow.h"

#include "form.h"

#include <array>
#include <string_view>

#include "accessiblenames.h"

namespace accessibility {

// Gives the form's widgets the names and descriptions a screen reader uses, and repeats the
// description as a tooltip where tooltips are wanted. Each path ends in describe():
// describeNamed() looks its texts up by id, describeControls() covers the controls whose texts do
// not depend on the algorithm, and describeAlgorithm() builds those that do. The last reads the
// caption labels as they stand, so the captions must be set for the new algorithm before it runs.
void describe(QWidget *widget, const QString &name, const QString &description, Tooltips tooltips)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
    // Tooltips::None leaves a tooltip set earlier in place; it does not clear it.
    if (tooltips == Tooltips::Shown)
        widget->setToolTip(description);
}

namespace {

QString qtText(std::string_view text)
{
    // A string_view need not end in a null character, so the length goes along.
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace

void describeNamed(QWidget *widget, std::string_view id, Tooltips tooltips)
{
    // An id the table lacks leaves the widget as it was, without any report.
    for (const modcalc::ControlName &control : modcalc::controlNames()) {
        if (control.id == id) {
            describe(widget, qtText(control.name), qtText(control.description), tooltips);
            return;
        }
    }
}

void describeControls(Ui_MainWindow &ui, Tooltips tooltips)
{
    // The names every face takes from the session's table (accessiblenames.h).
    describeNamed(ui.clearButton, "clearButton", tooltips);
    describeNamed(ui.forwardButton, "forwardButton", tooltips);
    describeNamed(ui.nextAlgoButton, "nextAlgoButton", tooltips);
    describeNamed(ui.button_quit, "button_quit", tooltips);
    for (QPushButton *digit : form::digitButtons(ui))
        describe(digit, digit->text(),
            QStringLiteral("Types %1 into the active field").arg(digit->text()), tooltips);
    describeNamed(ui.output, "output", tooltips);
}

void describeAlgorithm(Ui_MainWindow &ui, const QString &key, Tooltips tooltips)
{
    describe(ui.calcButton, qtText(modcalc::calculateName(key.toStdString())),
        QStringLiteral("Runs %1 on the fields (Return)").arg(key), tooltips);
    const std::array<QLineEdit *, 4> fields = form::fields(ui);
    const std::array<QLabel *, 4> captions = form::captions(ui);
    for (size_t i = 0; i < fields.size(); ++i) {
        QLineEdit *field = fields[i];
        // Key and caption go in through one arg() call, so a "%3" inside the key would not be
        // replaced by the caption.
        const QString caption = captions[i]->text();
        // "x" marks a field the algorithm does not read.
        const QString description = caption == QLatin1String("x")
            ? QStringLiteral("Field %1: not read by %2").arg(i + 1).arg(key)
            : QStringLiteral("Field %1 of %2: %3").arg(i + 1).arg(key, caption);
        describe(field, qtText(modcalc::fieldName(int(i) + 1, caption.toStdString())), description,
            tooltips);
    }
}

} // namespace accessibility
