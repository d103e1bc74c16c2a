// SPDX-License-Identifier: GPL-3.0-or-later
#include "guidewindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Loads the guide once, keeps it both whole and cut into sections, and shows either in a text
// browser beside a list. List clicks, the button, links and outside calls all end in showWhole()
// or showSection(), which set the text, the scroll position, the list's row and m_shown together.
// m_shown tells which view is up, and follow() relies on it to decide whether an anchor can be
// scrolled to.
GuideWindow::GuideWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_list(new QListWidget)
    , m_browser(new QTextBrowser)
    , m_wholeButton(new QPushButton(QStringLiteral("The &whole guide")))
{
    setObjectName(QStringLiteral("guideWindow"));
    setWindowTitle(QStringLiteral("modcalc guide"));
    const QString text = guide::text();
    m_sections = guide::sections(text);
    m_whole = guide::withoutHtml(text);

    m_list->setObjectName(QStringLiteral("guideSections"));
    m_list->setAccessibleName(QStringLiteral("Sections of the guide"));
    m_list->addItem(QStringLiteral("The whole guide"));
    // Starting at 1 keeps each row number equal to its section's index, with the whole guide in
    // the place of section 0.
    for (size_t i = 1; i < m_sections.size(); ++i)
        m_list->addItem(m_sections[i].title);
    m_browser->setObjectName(QStringLiteral("guideText"));
    m_browser->setAccessibleName(QStringLiteral("Guide"));
    m_browser->setSearchPaths({QStringLiteral(":/guide")});
    // The browser must not navigate by itself; follow() decides what a clicked link does.
    m_browser->setOpenLinks(false);
    m_wholeButton->setObjectName(QStringLiteral("wholeGuideButton"));

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_wholeButton);
    leftLayout->addWidget(m_list);
    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_wholeButton, &QPushButton::clicked, this, &GuideWindow::showWhole);
    // Row -1, when the list has no current item, is ignored.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == 0)
            showWhole();
        else if (row > 0)
            showSection(row);
    });
    connect(m_browser, &QTextBrowser::anchorClicked, this, &GuideWindow::follow);
    // Wide enough for the guide's tables and its pictures of the window beside the list.
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 110, metrics.lineSpacing() * 40);
}

void GuideWindow::showAlgorithm(const QString &key)
{
    const int index = guide::sectionFor(m_sections, key);
    if (index < 0)
        showWhole();
    else
        showSection(index);
}

void GuideWindow::showWhole()
{
    m_shown = -1;
    m_browser->setMarkdown(m_whole);
    m_browser->verticalScrollBar()->setValue(0);
    // Without the blocker, moving the row would call back into this method and render the guide a
    // second time.
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentRow(0);
}

void GuideWindow::showSection(int index)
{
    if (index < 0 || size_t(index) >= m_sections.size())
        return;
    m_shown = index;
    m_browser->setMarkdown(m_sections[size_t(index)].markdown);
    m_browser->verticalScrollBar()->setValue(0);
    // Blocked here for a stronger reason: for section 0, the change to row 0 would replace the
    // section with the whole guide.
    const QSignalBlocker blocker(m_list);
    // The first section (the guide's title and contents) is listed as the whole guide.
    m_list->setCurrentRow(index);
}

void GuideWindow::follow(const QUrl &link)
{
    // Links with a scheme of their own go to the desktop; those without one, or within the
    // resources, are looked up in the guide.
    if (!link.scheme().isEmpty() && link.scheme() != QLatin1String("qrc")) {
        QDesktopServices::openUrl(link);
        return;
    }
    const int index = guide::sectionWithAnchor(m_sections, link.fragment());
    if (index >= 0)
        showSection(index);
    // This follows showSection(), which scrolls to the top. The two are also equal when both are
    // -1: the whole guide is shown and the anchor is in no section, so the browser is left to look
    // for it.
    if (m_shown == index && !link.fragment().isEmpty())
        m_browser->scrollToAnchor(link.fragment());
}
