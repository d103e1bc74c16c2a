// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopface.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShortcut>

#include <algorithm>
#include <cmath>

// The window's icon is compiled into the static library, whose resources the linker keeps only
// when something refers to them.
static void initResources()
{
    // The macro declares a function in the scope where it is used, so this call has to stay
    // outside any namespace.
    Q_INIT_RESOURCE(modcalc);
}

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString sidePanelKey = QStringLiteral("window/history");

int scaled(int length, double scale)
{
    return int(std::lround(length * scale));
}

} // namespace

// Keeps the form's font and the geometry of its direct children as they are at scale 1. Each
// resize computes from these originals, never from the last result, so rounding errors do not add
// up. A child added to the form later is not recorded and so not scaled.
ScaledForm::ScaledForm(QWidget *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_formFont(form->font())
{
    setMinimumSize(formSize);
    form->setParent(this);
    for (QWidget *child : form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        m_placed.push_back({child, child->geometry()});
    form->setGeometry(QRect(QPoint(0, 0), formSize));
    form->show();
}

void ScaledForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The smaller ratio lets the whole form fit; what is left over in the other direction becomes
    // equal margins on both sides.
    m_scale = std::min(double(width()) / formSize.width(), double(height()) / formSize.height());
    const QSize formArea(scaled(formSize.width(), m_scale), scaled(formSize.height(), m_scale));
    m_form->setGeometry(QRect(
        QPoint((width() - formArea.width()) / 2, (height() - formArea.height()) / 2), formArea));
    QFont font = m_formFont;
    // Qt reports a point size of -1 for a font set in pixels, hence the second branch. A pixel
    // size must stay above 0, which the lower bound of 1 ensures.
    if (m_formFont.pointSizeF() > 0)
        font.setPointSizeF(m_formFont.pointSizeF() * m_scale);
    else
        font.setPixelSize(std::max(1, scaled(m_formFont.pixelSize(), m_scale)));
    m_form->setFont(font);
    // Edges, not sizes, are scaled, so that neighbours stay as far apart as in the form.
    for (const Placed &placed : m_placed) {
        if (!placed.widget)
            continue;
        const QRect &form = placed.geometry;
        const int left = scaled(form.left(), m_scale);
        const int top = scaled(form.top(), m_scale);
        // At scale 1.5 a child with left 3 and width 3 runs from 5 to 9, so it gets width 4.
        // Scaling the width by itself would give 5 and overlap a neighbour that starts at 6,
        // scaled to 9.
        placed.widget->setGeometry(left, top, scaled(form.left() + form.width(), m_scale) - left,
            scaled(form.top() + form.height(), m_scale) - top);
    }
    emit rescaled(m_scale);
}

DesktopArea::DesktopArea(ScaledForm *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
{
    form->setParent(this);
    // The panel is not counted in the minimum, so the window can still shrink to the form alone;
    // place() then hides the panel.
    setMinimumSize(form->minimumSize());
}

void DesktopArea::setSide(QWidget *side)
{
    // setParent() hides the widget, so place() has to follow to show it again when it is wanted
    // and fits.
    m_side = side;
    side->setParent(this);
    place();
}

void DesktopArea::setSideWanted(bool wanted)
{
    m_sideWanted = wanted;
    place();
}

int DesktopArea::formWidthFor(int height)
{
    return height * ScaledForm::formSize.width() / ScaledForm::formSize.height();
}

int DesktopArea::sideWidthFor(int height) const
{
    return std::max(minSideWidth, height * 3 / 4);
}

void DesktopArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Divides the area between form and panel, and has to run after a change of size, panel or wish.
// The panel shows only if at least minSideWidth is left beside the form at its own proportions;
// otherwise the form gets the whole area.
void DesktopArea::place()
{
    const int room = width() - formWidthFor(height());
    const bool shown = m_side && m_sideWanted && room >= minSideWidth;
    if (m_side)
        m_side->setVisible(shown);
    if (!shown) {
        m_form->setGeometry(rect());
        return;
    }
    // The panel takes the larger of its two wishes but never more than the room. At 1000 by 400
    // the wishes are 300 and 400; with a room of 350 it gets 350 and the form 650.
    const int side = std::min(room, std::max(sideWidthFor(height()), width() * 2 / 5));
    m_form->setGeometry(0, 0, width() - side, height());
    m_side->setGeometry(width() - side, 0, side, height());
}

DesktopWindow::DesktopWindow(QMainWindow *window, QWidget *form)
    : QObject(window)
    , m_window(window)
    , m_scaled(nullptr)
    , m_area(nullptr)
{
    // Detaches the present central widget without deleting it. setCentralWidget() below would
    // otherwise delete the one it replaces.
    window->takeCentralWidget();
    m_scaled = new ScaledForm(form);
    m_area = new DesktopArea(m_scaled);
    window->setCentralWidget(m_area);
    window->setWindowTitle(QStringLiteral("modcalc"));
    // Has to come before the icon is loaded from the ":/" path, which is found only once the
    // resources are registered.
    initResources();
    window->setWindowIcon(QIcon::fromTheme(
        QStringLiteral("modcalc"), QIcon(QStringLiteral(":/modcalc/modcalc.png"))));

    const auto shortcut = [window, this](const QKeySequence &keys, void (DesktopWindow::*zoom)()) {
        auto *key = new QShortcut(keys, window);
        connect(key, &QShortcut::activated, this, zoom);
    };
    shortcut(QKeySequence::ZoomIn, &DesktopWindow::zoomIn);
    shortcut(QKeySequence(QStringLiteral("Ctrl+=")), &DesktopWindow::zoomIn); // + without Shift
    shortcut(QKeySequence::ZoomOut, &DesktopWindow::zoomOut);
    shortcut(QKeySequence(QStringLiteral("Ctrl+0")), &DesktopWindow::resetZoom);
}

double DesktopWindow::defaultZoom(int screenHeight)
{
    return screenHeight >= 960 ? 2.0 : 1.0;
}

void DesktopWindow::restore()
{
    const QSettings settings;
    // Without stored geometry, or with geometry Qt refuses, the window opens at the screen's
    // default zoom.
    if (!settings.contains(geometryKey)
        || !m_window->restoreGeometry(settings.value(geometryKey).toByteArray()))
        resetZoom();
}

void DesktopWindow::save() const
{
    QSettings settings;
    settings.setValue(geometryKey, m_window->saveGeometry());
    // Stores the wish, not the visibility, so a panel hidden only for lack of room is still wanted
    // at the next start.
    settings.setValue(sidePanelKey, m_area->sideWanted());
    settings.sync();
}

void DesktopWindow::setSidePanel(QWidget *panel)
{
    m_area->setSide(panel);
    m_area->setSideWanted(QSettings().value(sidePanelKey, true).toBool());
    auto *toggle = new QShortcut(QKeySequence(QStringLiteral("Ctrl+H")), m_window);
    connect(toggle, &QShortcut::activated, this, &DesktopWindow::toggleSidePanel);
}

// Goes by what is visible, not by what is wanted: a wanted panel that lacks room is brought up by
// widening the window. Hiding takes the panel's width off the window, so the form keeps its size.
// A maximized or full-screen window keeps its size, and only the split inside it changes.
void DesktopWindow::toggleSidePanel()
{
    QWidget *side = m_area->side();
    if (!side)
        return;
    const bool resizable = !m_window->isMaximized() && !m_window->isFullScreen();
    if (side->isVisible()) {
        const int width = side->width();
        m_area->setSideWanted(false);
        if (resizable)
            m_window->resize(m_window->width() - width, m_window->height());
        return;
    }
    m_area->setSideWanted(true);
    const int height = m_area->height();
    const int needed = DesktopArea::formWidthFor(height) + m_area->sideWidthFor(height);
    if (resizable && m_area->width() < needed)
        m_window->resize(m_window->width() + needed - m_area->width(), m_window->height());
}

void DesktopWindow::zoomIn()
{
    // Starts from the scale the form really has, which may lie between steps after the window was
    // dragged. Whole-pixel sizes can put it slightly beside a step; the 0.01 keeps that same step
    // from being chosen again. The search relies on zoomSteps ascending.
    const double now = m_scaled->scale();
    const auto next = std::find_if(
        zoomSteps.begin(), zoomSteps.end(), [now](double step) { return step > now + 0.01; });
    if (next != zoomSteps.end())
        zoomTo(*next);
}

void DesktopWindow::zoomOut()
{
    const double now = m_scaled->scale();
    // Searching backwards finds the largest step below the present scale; at the smallest step
    // nothing happens.
    const auto next = std::find_if(
        zoomSteps.rbegin(), zoomSteps.rend(), [now](double step) { return step < now - 0.01; });
    if (next != zoomSteps.rend())
        zoomTo(*next);
}

void DesktopWindow::resetZoom()
{
    const QScreen *screen = m_window->screen();
    // Without a screen the height counts as 0, which gives zoom 1.
    zoomTo(defaultZoom(screen ? screen->geometry().height() : 0));
}

void DesktopWindow::zoomTo(double zoom)
{
    // Leaves the maximized or full-screen state first, so that the size set below applies to a
    // normal window.
    if (m_window->isMaximized() || m_window->isFullScreen())
        m_window->showNormal();
    // The form fills the window (it has no menu, tool or status bar), beside the side panel if
    // that is shown.
    const int height = scaled(ScaledForm::formSize.height(), zoom);
    const QWidget *side = m_area->side();
    // The panel's width follows from the new height, not the present one, because it grows with
    // the height.
    const int sideWidth = side && side->isVisible() ? m_area->sideWidthFor(height) : 0;
    m_window->resize(scaled(ScaledForm::formSize.width(), zoom) + sideWidth, height);
}
