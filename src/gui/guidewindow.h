// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The guide inside the program (F1): a window of its own beside the calculator, with the guide's
// sections listed on the left and the chosen one shown on the right by Qt's Markdown reader; the
// first entry of the list, and the button above it, show the whole guide. It needs no network
// and no browser: the guide and its pictures are compiled in (guidetext.h). Links between
// sections open the section they name.

#include <QWidget>

#include <vector>

#include "guidetext.h"

class QListWidget;
class QPushButton;
class QTextBrowser;
class QUrl;

class GuideWindow : public QWidget
{
    Q_OBJECT

public:
    explicit GuideWindow(QWidget *parent = nullptr);

    // Shows the section of the algorithm with this key (the whole guide when it has none).
    void showAlgorithm(const QString &key);
    void showWhole();
    // Shows the section at index of sections().
    void showSection(int index);
    // -1 while the whole guide is shown.
    int shownSection() const { return m_shown; }
    const std::vector<guide::Section> &sections() const { return m_sections; }
    QTextBrowser *browser() const { return m_browser; }

private:
    void follow(const QUrl &link);

    std::vector<guide::Section> m_sections;
    QString m_whole;
    QListWidget *m_list;
    QTextBrowser *m_browser;
    QPushButton *m_wholeButton;
    int m_shown = -1;
};
