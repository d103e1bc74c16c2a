// SPDX-License-Identifier: GPL-3.0-or-later
#include "explanationpane.h"

#include <QAction>
#include <QPlainTextEdit>

#include "explain.h"

// Shows the worked explanation of the latest press as read-only text in a dockable pane.
// setPress() only records the algorithm and field texts and marks the text stale; refresh() does
// the costly work, at once if the pane is visible, otherwise when visibilityChanged reports it
// shown. Several presses while it is hidden therefore cost one explanation, that of the last.
ExplanationPane::ExplanationPane(QWidget *parent)
    : QDockWidget(QStringLiteral("Explanation"), parent)
    , m_text(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("explanationPane"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_text->setObjectName(QStringLiteral("explanationText"));
    m_text->setReadOnly(true);
    m_text->setPlaceholderText(QStringLiteral("Press calculate: the method behind the result "
                                              "shows here, step by step."));
    m_text->setAccessibleName(QStringLiteral("Explanation"));
    // Room for a step's numbers on a line of their own, as in a textbook's worked example.
    m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * 44);
    setWidget(m_text);

    m_toggle = toggleViewAction();
    m_toggle->setText(QStringLiteral("&Explanation"));
    m_toggle->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    m_toggle->setShortcutContext(Qt::WindowShortcut);
    m_toggle->setToolTip(QStringLiteral("Shows the method behind the latest press (Ctrl+E)"));
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && m_stale)
            refresh();
    });
}

void ExplanationPane::setPress(
    const modcalc::Algorithm &algorithm, const modcalc::FieldTexts &fields)
{
    // Only the address is kept, so the algorithm must outlive its use here; the field texts are
    // copied.
    m_algorithm = &algorithm;
    m_fields = fields;
    m_stale = true;
    if (isVisible())
        refresh();
}

QString ExplanationPane::text() const
{
    return m_text->toPlainText();
}

void ExplanationPane::refresh()
{
    m_stale = false;
    // Nothing has been pressed yet, so the placeholder stays.
    if (!m_algorithm)
        return;
    const modcalc::Explanation explanation = modcalc::explain(*m_algorithm, m_fields);
    QString text = QString::fromUtf8(m_algorithm->key.data(), int(m_algorithm->key.size()));
    // Each step becomes a paragraph "label: text" after the algorithm's key, set apart by a blank
    // line.
    for (const modcalc::ExplanationStep &step : explanation) {
        text += QStringLiteral("\n\n") + QString::fromStdString(step.label) + QStringLiteral(": ")
            + QString::fromStdString(step.text);
    }
    if (explanation.empty())
        text += QStringLiteral("\n\nNothing is calculated, so there is nothing to explain.");
    m_text->setPlainText(text);
}
