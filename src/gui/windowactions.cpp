// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowactions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "catalogue.h"

// Builds the window's commands once and lets shortcuts and menus share the same QAction objects.
// The constructor creates them through make(), which attaches each to the window, and stops early
// on the device face. On the desktop face fillMenuBar() then arranges them into menus, and
// addPanelAction() needs that to have happened. Algorithm choices go out through
// algorithmChosen(), and showAlgorithm() brings the window's selection back as a check mark.
QAction *WindowActions::make(QWidget *window, const char *name, const QString &text)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    // The key works in every widget of the window, menu bar or none.
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action belongs to some widget; adding it here makes the key
    // independent of any menu.
    window->addAction(action);
    return action;
}

WindowActions::WindowActions(QWidget *window, Face face)
    : QObject(window)
{
    const bool desktop = face == Face::Desktop;
    save = make(window, "saveAction",
        desktop ? QStringLiteral("&Save session…") : QStringLiteral("Save session"));
    save->setShortcut(QKeySequence::Save);

    undo = make(window, "undoAction", QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    copy = make(window, "copyAction", QStringLiteral("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    clear = make(window, "clearAction", QStringLiteral("C&lear the log"));

    // Alternative keys a keyboard without arrows (or with Page keys closer) may prefer.
    nextAlgorithm = make(window, "nextAlgorithmAction", QStringLiteral("&Next algorithm"));
    nextAlgorithm->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Down")), QKeySequence(QStringLiteral("Ctrl+PgDown"))});
    previousAlgorithm
        = make(window, "previousAlgorithmAction", QStringLiteral("&Previous algorithm"));
    previousAlgorithm->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Up")), QKeySequence(QStringLiteral("Ctrl+PgUp"))});

    algorithmGroup = new QActionGroup(this);
    // Checking one algorithm unchecks the one before, so showAlgorithm() needs to set only the new
    // one.
    algorithmGroup->setExclusive(true);
    const auto &catalogue = modcalc::catalogue();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        // A string_view need not end in a null character, so its length is passed along.
        const std::string_view key = catalogue[i].key;
        // Being created with the group as parent also puts the action in the group. It does not go
        // through make(), so it is not added to the window.
        auto *action = new QAction(QString::fromUtf8(key.data(), int(key.size())), algorithmGroup);
        action->setObjectName(QStringLiteral("algorithmAction_%1").arg(i));
        action->setCheckable(true);
        // Connected to triggered, which setChecked() does not emit: showAlgorithm() can follow a
        // selection without announcing it as a new choice. The index is captured by value because
        // the loop variable changes.
        connect(action, &QAction::triggered, this, [this, i] { emit algorithmChosen(int(i)); });
        // Positions here equal catalogue positions, which showAlgorithm() relies on.
        algorithms.push_back(action);
    }

    // On the device face the pointers assigned below stay null.
    if (!desktop)
        return;
    // The hand-held's keys never quit it (a stray key on its keyboard would end the session).
    quit = make(window, "quitAction", QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // The role lets macOS move the entry to the application menu; the about actions below carry
    // roles for the same reason.
    quit->setMenuRole(QAction::QuitRole);
    history = make(window, "historyAction", QStringLiteral("&History"));
    history->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    history->setCheckable(true);
    zoomIn = make(window, "zoomInAction", QStringLiteral("Zoom &in"));
    // Ctrl+= is Ctrl+Plus without Shift on most layouts.
    zoomIn->setShortcuts(
        {QKeySequence(QKeySequence::ZoomIn), QKeySequence(QStringLiteral("Ctrl+="))});
    zoomOut = make(window, "zoomOutAction", QStringLiteral("Zoom &out"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    actualSize = make(window, "actualSizeAction", QStringLiteral("&Actual size"));
    actualSize->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    fullScreen = make(window, "fullScreenAction", QStringLiteral("&Full screen"));
    // F11 where the platform names no key of its own.
    const QKeySequence full(QKeySequence::FullScreen);
    fullScreen->setShortcut(full.isEmpty() ? QKeySequence(Qt::Key_F11) : full);
    fullScreen->setCheckable(true);

    guide = make(window, "guideAction", QStringLiteral("&Guide to this algorithm"));
    const QKeySequence help(QKeySequence::HelpContents);
    guide->setShortcut(help.isEmpty() ? QKeySequence(Qt::Key_F1) : help);
    wholeGuide = make(window, "wholeGuideAction", QStringLiteral("The &whole guide"));
    about = make(window, "aboutAction", QStringLiteral("&About modcalc"));
    about->setMenuRole(QAction::AboutRole);
    aboutQt = make(window, "aboutQtAction", QStringLiteral("About &Qt"));
    aboutQt->setMenuRole(QAction::AboutQtRole);
}

// An index outside the catalogue is ignored and leaves the present check mark.
void WindowActions::showAlgorithm(int index)
{
    if (index >= 0 && size_t(index) < algorithms.size())
        algorithms[size_t(index)]->setChecked(true);
}

// Needs the desktop face, as it adds actions that the device face leaves null. The menus only
// refer to the actions, which stay owned by this object or its group.
void WindowActions::fillMenuBar(QMenuBar *bar)
{
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(save);
    file->addSeparator();
    file->addAction(quit);

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(undo);
    edit->addSeparator();
    edit->addAction(copy);
    edit->addAction(clear);

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->addAction(history);
    m_view = view;
    // This separator doubles as the insertion mark for addPanelAction().
    m_afterPanels = view->addSeparator();
    view->addAction(zoomIn);
    view->addAction(zoomOut);
    view->addAction(actualSize);
    view->addSeparator();
    view->addAction(fullScreen);

    QMenu *algorithm = bar->addMenu(QStringLiteral("&Algorithm"));
    for (QAction *action : algorithms)
        algorithm->addAction(action);
    algorithm->addSeparator();
    algorithm->addAction(nextAlgorithm);
    algorithm->addAction(previousAlgorithm);

    QMenu *helpMenu = bar->addMenu(QStringLiteral("&Help"));
    helpMenu->addAction(guide);
    helpMenu->addAction(wholeGuide);
    helpMenu->addSeparator();
    helpMenu->addAction(about);
    helpMenu->addAction(aboutQt);
}

void WindowActions::addPanelAction(QAction *action)
{
    // Before the menu bar is filled the call does nothing. Inserting ahead of the separator keeps
    // panels after History in the order they are added.
    if (m_view)
        m_view->insertAction(m_afterPanels, action);
}
