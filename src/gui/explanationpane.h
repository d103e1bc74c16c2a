// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The explanation of the latest press (explain.h) in a pane beside the log, on the desktop face.
// It is hidden at first; its toggle action (View → Explanation, Ctrl+E) shows and hides it. The
// explanation is made only while the pane is shown, so a press costs nothing more otherwise.

#include <QDockWidget>

#include "press.h"

class QAction;
class QPlainTextEdit;
namespace modcalc {
struct Algorithm;
}

class ExplanationPane : public QDockWidget
{
    Q_OBJECT

public:
    explicit ExplanationPane(QWidget *parent = nullptr);

    // The checkable action that shows and hides the pane, Ctrl+E; a menu can take it as it is.
    QAction *toggleAction() const { return m_toggle; }

    // The press to explain: explained at once when the pane is shown, else when it is next shown.
    void setPress(const modcalc::Algorithm &algorithm, const modcalc::FieldTexts &fields);

    // The explanation as the pane shows it (empty before any press, or for euler).
    QString text() const;

private:
    void refresh();

    QPlainTextEdit *m_text;
    QAction *m_toggle;
    const modcalc::Algorithm *m_algorithm = nullptr;
    modcalc::FieldTexts m_fields;
    bool m_stale = false;
};
