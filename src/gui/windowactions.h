// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's commands as QActions, each with the desktop's standard keys: one action serves the
// menu, its shortcut and any button that does the same. The window connects them; on the desktop
// face they also fill the menu bar (File, Edit, View, Algorithm, Help), where each shows its
// keys. On the device face (no menu bar) the actions are the window's shortcuts all the same.

#include <QObject>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

class WindowActions : public QObject
{
    Q_OBJECT

public:
    // Which actions a face has: the device has no zoom, panel, full screen or help.
    enum class Face { Device, Desktop };

    // The actions, added to window so that their keys work wherever its focus is.
    WindowActions(QWidget *window, Face face);

    // File
    QAction *save = nullptr; // Ctrl+S
    QAction *quit = nullptr; // Ctrl+Q: as "q" (desktop)
    // Edit
    QAction *undo = nullptr; // Ctrl+Z: the "c", or the typing
    QAction *copy = nullptr; // Ctrl+C: the selection, else the last press's lines
    QAction *clear = nullptr; // the "c" button
    // View (desktop)
    QAction *history = nullptr; // Ctrl+H
    QAction *zoomIn = nullptr; // Ctrl+Plus (and Ctrl+=)
    QAction *zoomOut = nullptr; // Ctrl+Minus
    QAction *actualSize = nullptr; // Ctrl+0
    QAction *fullScreen = nullptr; // F11
    // Algorithm: one checkable action per algorithm of the catalogue, in its order, exclusive.
    QActionGroup *algorithmGroup = nullptr;
    std::vector<QAction *> algorithms;
    QAction *nextAlgorithm = nullptr; // Ctrl+Down (and Ctrl+PgDown)
    QAction *previousAlgorithm = nullptr; // Ctrl+Up (and Ctrl+PgUp)
    // Help (desktop)
    QAction *guide = nullptr; // F1: the current algorithm's section
    QAction *wholeGuide = nullptr;
    QAction *about = nullptr;
    QAction *aboutQt = nullptr;

    // Checks the algorithm at index (the window selected it).
    void showAlgorithm(int index);
    // The menus of the desktop face, with every action above.
    void fillMenuBar(QMenuBar *bar);
    // A panel's show/hide action (one that a widget makes itself), in the View menu after History.
    void addPanelAction(QAction *action);

signals:
    // The user chose the catalogue's algorithm at index in the menu.
    void algorithmChosen(int index);

private:
    QMenu *m_view = nullptr; // the View menu, once the menu bar is filled
    QAction *m_afterPanels = nullptr; // the View menu's item after its panels

    QAction *make(QWidget *window, const char *name, const QString &text);
};
