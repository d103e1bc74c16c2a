// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

#include <algorithm>
#include <cmath>

#include "accessibility.h"
#include "catalogue.h"

// The window's icon is compiled into the static library, whose resources the linker keeps only
// when something refers to them.
static void initResources()
{
    Q_INIT_RESOURCE(modcalc);
}

namespace {

// Renaming a key drops what is stored under it: without the geometry restore() acts as on a first
// start, and without the zoom it derives one from the window's size.
const QString geometryKey = QStringLiteral("window/geometry");
const QString zoomKey = QStringLiteral("window/zoom");
const QString sidePanelKey = QStringLiteral("window/history");
const QString splitterKey = QStringLiteral("window/historySplitter");

// The zoom step nearest to zoom.
double nearestStep(double zoom)
{
    const auto &steps = DesktopWindow::zoomSteps;
    // NaN and infinity have no nearest step, since their distances do not order the steps, so they
    // give the smallest one.
    if (!std::isfinite(zoom))
        return steps.front();
    // A tie goes to the smaller step, as min_element keeps the first of equals: 1.25 gives 1.0,
    // while 2.2 gives 2.0.
    return *std::min_element(steps.begin(), steps.end(),
        [zoom](double a, double b) { return std::abs(a - zoom) < std::abs(b - zoom); });
}

} // namespace

DesktopWindow::DesktopWindow(QMainWindow *window, QWidget *form)
    : QObject(window)
    , m_window(window)
{
    // Taken out first because setCentralWidget() deletes the central widget it replaces, and form
    // has to live on inside the ScaledForm.
    window->takeCentralWidget();
    m_scaled = new ScaledForm(form);
    m_area = new DesktopArea(m_scaled);
    window->setCentralWidget(m_area);
    window->setWindowTitle(QStringLiteral("modcalc"));
    // The resources must be registered before the icon is made, or the fallback path finds no
    // image on a desktop whose theme has no such icon.
    initResources();
    window->setWindowIcon(QIcon::fromTheme(
        QStringLiteral("modcalc"), QIcon(QStringLiteral(":/modcalc/modcalc.png"))));

    // Every algorithm by its key, under the calculate button: from field 4's left edge to n.
    m_algorithms = new QComboBox;
    m_algorithms->setObjectName(QStringLiteral("algorithmList"));
    // Items keep the catalogue's order, so an item's index is the algorithm's index;
    // algorithmChosen and showAlgorithm() both pass it on unconverted. Sorting the list would
    // break that.
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue())
        m_algorithms->addItem(QString::fromUtf8(algorithm.key.data(), int(algorithm.key.size())));
    m_algorithms->setMaxVisibleItems(m_algorithms->count());
    accessibility::describeNamed(m_algorithms, "algorithmList", accessibility::Tooltips::Shown);
    m_scaled->place(m_algorithms, {{190, 3}, {280, 4}, 70, 91});
    // activated comes only from a user's choice, unlike currentIndexChanged, so an index set by
    // showAlgorithm() is not reported back to the window as a new choice.
    connect(m_algorithms, QOverload<int>::of(&QComboBox::activated), this,
        &DesktopWindow::algorithmChosen);
    m_algorithms->installEventFilter(this);
}

void DesktopWindow::showAlgorithm(int index)
{
    if (m_algorithms->currentIndex() != index)
        m_algorithms->setCurrentIndex(index);
}

bool DesktopWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_algorithms && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const QString text = key->text();
        // Combinations with Ctrl, Alt or Meta stay with the list and the shortcuts. Shift and the
        // numeric keypad's modifier are not excluded, so keypad digits count as typed.
        const bool typed
            = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && (key->key() == Qt::Key_Backspace
                || (text.size() == 1
                    && (text.at(0) == QLatin1Char('-')
                        || (text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))));
        if (typed) {
            // The window types it into the active field, as when a button has the focus.
            QCoreApplication::sendEvent(m_window, event);
            // Handled here, or the list would also take the character as a search among its items.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QRect DesktopWindow::availableArea() const
{
    // A flag of its own tells "not set" from an empty rectangle, which is a valid setting that
    // means no bound.
    if (m_availableAreaSet)
        return m_availableArea;
    const QScreen *screen = m_window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

void DesktopWindow::setAvailableArea(const QRect &area)
{
    m_availableArea = area;
    m_availableAreaSet = true;
}

QSize DesktopWindow::room() const
{
    const QRect area = availableArea();
    // The default QSize is invalid, and callers test isValid() to tell "no bound" from a real
    // size.
    if (area.isEmpty())
        return {};
    // Before the window manager has framed the window the difference is 0x0, so the allowance
    // stands in: an available area of 1920x1040 then leaves 1912x1008.
    const QSize frame
        = (m_window->frameGeometry().size() - m_window->size()).expandedTo(frameAllowance);
    return area.size() - frame;
}

int DesktopWindow::wantedSideWidth(double zoom) const
{
    // Goes by whether the panel is wanted, not whether it is visible, so that a window can be
    // sized to make room for a panel it does not show yet.
    return m_area->side() && m_area->sideWanted()
        ? m_area->openingSideWidth(zoom) + m_area->splitter()->handleWidth()
        : 0;
}

int DesktopWindow::menuHeight() const
{
    const QWidget *menu = m_window->menuWidget();
    // isHidden() rather than isVisible(): the menu of a window not yet shown is not visible
    // either, but its height must count already. The size hint serves because no layout may have
    // run.
    return menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
}

QSize DesktopWindow::openingSize(double zoom) const
{
    const QSize natural = m_scaled->naturalSize(zoom);
    QSize size(natural.width() + wantedSideWidth(zoom), natural.height() + menuHeight());
    const QSize bound = room();
    if (!bound.isValid())
        return size;
    // With 1008 pixels of room the height becomes at least 856 (85 percent, rounded down). The
    // spare height goes to the log.
    size.setHeight(std::max(size.height(), bound.height() * openingHeightPercent / 100));
    return size.boundedTo(bound);
}

bool DesktopWindow::fits(double zoom) const
{
    const QSize bound = room();
    if (!bound.isValid())
        return true;
    // Measured by the least size, not the natural one defaultZoom() uses, so zooming in can go
    // beyond the default zoom at the cost of log rows.
    const QSize least = m_scaled->leastSize(zoom);
    // The panel keeps its least width (no less than its widgets allow) and the splitter's handle.
    const int side = wantedSideWidth(zoom) > 0
        ? std::max(DesktopArea::minSideWidth, m_area->side()->minimumSizeHint().width())
            + m_area->splitter()->handleWidth()
        : 0;
    return least.width() + side <= bound.width() && least.height() + menuHeight() <= bound.height();
}

double DesktopWindow::defaultZoom() const
{
    const QSize bound = room();
    const auto opens = [this, bound](double zoom) {
        // With no known room only the smallest step qualifies. The exact comparison holds because
        // the value comes from zoomSteps itself.
        if (!bound.isValid())
            return zoom == zoomSteps.front();
        const QSize natural = m_scaled->naturalSize(zoom);
        return natural.width() + wantedSideWidth(zoom) <= bound.width()
            && natural.height() + menuHeight() <= bound.height();
    };
    // Searched from the largest step down, so the first that opens is the answer.
    const auto step = std::find_if(zoomSteps.rbegin(), zoomSteps.rend(), opens);
    return step != zoomSteps.rend() ? *step : zoomSteps.front();
}

void DesktopWindow::restore()
{
    const QSettings settings;
    // Geometry that is missing or that Qt cannot read counts as a first start.
    const bool placed = settings.contains(geometryKey)
        && m_window->restoreGeometry(settings.value(geometryKey).toByteArray());
    if (!placed) {
        resetZoom();
        return;
    }
    double zoom = zoomSteps.front();
    if (settings.contains(zoomKey)) {
        zoom = nearestStep(settings.value(zoomKey).toDouble());
    } else {
        // Kept before the zoom was: the window's size was the zoom.
        const double fitted = std::min(double(m_window->width()) / ScaledForm::formSize.width(),
            double(m_window->height()) / ScaledForm::formSize.height());
        // The steps ascend, so the last one not above the fitted zoom stays: a 700x500 window
        // gives min(2.19, 2.08), hence 2.0. A window smaller than the form keeps 1.0.
        for (double step : zoomSteps)
            if (step <= fitted + 0.01)
                zoom = step;
    }
    // A screen smaller than the one the window was closed on: the largest zoom that fits it.
    while (zoom > zoomSteps.front() + 0.01 && !fits(zoom))
        zoom = *std::find_if(zoomSteps.rbegin(), zoomSteps.rend(),
            [zoom](double step) { return step < zoom - 0.01; });
    m_scaled->setZoom(zoom);
    QSize size = m_window->size();
    // A side panel that was shown comes back: the window widens when the size left no room.
    const int sideWidth = wantedSideWidth(zoom);
    const int formWidth = m_scaled->leastSize(zoom).width();
    // With a form that needs 640 pixels, a 700 pixel window leaves 60, less than the panel's
    // minimum, so the width becomes 640 plus the wanted side width.
    if (sideWidth > 0 && size.width() - formWidth < DesktopArea::minSideWidth)
        size.setWidth(formWidth + sideWidth);
    const QSize bound = room();
    if (bound.isValid())
        size = size.boundedTo(bound);
    if (size != m_window->size())
        m_window->resize(size);
    keepInside(size);
    // An unchanged size brings no resize event, so the new zoom is laid out explicitly.
    m_area->place();
}

void DesktopWindow::keepInside(const QSize &size)
{
    // The whole window, frame included, on this screen.
    const QRect area = availableArea();
    if (area.isEmpty())
        return;
    const QSize frame
        = (m_window->frameGeometry().size() - m_window->size()).expandedTo(frameAllowance);
    // pos() is the frame's corner, hence the frame added to the size. QRect::right() is the last
    // pixel inside, hence the + 1 below: in an area 1920 wide from 0, an outer width of 1000 at x
    // 1200 moves to 920.
    const QRect outer(m_window->pos(), size + frame);
    // Its top left inside the area first (a window larger than the area keeps that).
    if (!area.contains(outer))
        m_window->move(std::max(area.left(), std::min(outer.x(), area.right() + 1 - outer.width())),
            std::max(area.top(), std::min(outer.y(), area.bottom() + 1 - outer.height())));
}

void DesktopWindow::save() const
{
    QSettings settings;
    settings.setValue(geometryKey, m_window->saveGeometry());
    // The zoom asked for, not scale(), so a window made too small for its zoom does not lower the
    // remembered one.
    settings.setValue(zoomKey, m_scaled->zoom());
    settings.setValue(sidePanelKey, m_area->sideShown());
    settings.setValue(splitterKey, m_area->state());
    settings.sync();
}

void DesktopWindow::setSidePanel(QWidget *panel)
{
    m_area->setSide(panel);
    const QSettings settings;
    // True by default, so the panel is wanted on a first start.
    m_area->setSideWanted(settings.value(sidePanelKey, true).toBool());
    m_area->setState(settings.value(splitterKey).toByteArray());
}

void DesktopWindow::fitSidePanel()
{
    QWidget *side = m_area->side();
    if (!side || !side->isVisible() || m_area->sideWidthChosen())
        return;
    const double zoom = m_scaled->zoom();
    const int needed = m_scaled->leastSize(zoom).width() + wantedSideWidth(zoom);
    if (m_area->width() < needed && !m_window->isMaximized() && !m_window->isFullScreen()) {
        // Only the shortfall is added, because the window can be wider than its central area, for
        // instance by a docked pane.
        int width = m_window->width() + needed - m_area->width();
        const QSize bound = room();
        if (bound.isValid())
            width = std::min(width, bound.width());
        const QRect area = availableArea();
        const int frame = m_window->frameGeometry().width() - m_window->width();
        // Moves left just enough for the new right edge, never past the area's left: at x 1000, a
        // width of 1000 and a frame of 8 in a 1920 wide area give x 912.
        if (!area.isEmpty() && m_window->x() + width + frame > area.right() + 1)
            m_window->move(std::max(area.left(), area.right() + 1 - width - frame), m_window->y());
        m_window->resize(width, m_window->height());
    }
    m_area->place();
}

void DesktopWindow::toggleSidePanel()
{
    QWidget *side = m_area->side();
    if (!side)
        return;
    // A maximized or full-screen window keeps its size; only the split between form and panel
    // changes.
    const bool resizable = !m_window->isMaximized() && !m_window->isFullScreen();
    if (side->isVisible()) {
        // Read before the panel is hidden, while its width is still the one on screen.
        const int width = side->width() + m_area->splitter()->handleWidth();
        m_area->setSideWanted(false);
        if (resizable)
            m_window->resize(m_window->width() - width, m_window->height());
        return;
    }
    // Set before measuring, since wantedSideWidth() is 0 for a panel that is not wanted.
    m_area->setSideWanted(true);
    const int needed
        = m_scaled->leastSize(m_scaled->zoom()).width() + wantedSideWidth(m_scaled->zoom());
    if (!resizable || m_area->width() >= needed)
        return;
    int width = m_window->width() + needed - m_area->width();
    const QSize bound = room();
    if (bound.isValid())
        width = std::min(width, bound.width());
    m_window->resize(width, m_window->height());
}

void DesktopWindow::zoomIn()
{
    const double now = m_scaled->zoom();
    // The 0.01 margin keeps the current step from being found as its own successor.
    const auto next = std::find_if(
        zoomSteps.begin(), zoomSteps.end(), [now](double step) { return step > now + 0.01; });
    // A next step that does not fit leaves the zoom as it is; larger ones are not tried.
    if (next != zoomSteps.end() && fits(*next))
        zoomTo(*next);
}

void DesktopWindow::zoomOut()
{
    const double now = m_scaled->zoom();
    const auto next = std::find_if(
        zoomSteps.rbegin(), zoomSteps.rend(), [now](double step) { return step < now - 0.01; });
    // No fits() test is needed on the way down. At the smallest step nothing is found and nothing
    // changes.
    if (next != zoomSteps.rend())
        zoomTo(*next);
}

void DesktopWindow::resetZoom()
{
    // Worked out afresh, so the result follows the current screen and whether the side panel is
    // wanted now.
    zoomTo(defaultZoom());
}

void DesktopWindow::zoomTo(double zoom)
{
    // Back to a normal window first, or the resize below would not decide its size.
    if (m_window->isMaximized() || m_window->isFullScreen())
        m_window->showNormal();
    // Set before openingSize() so that the size is computed from the step actually taken, not from
    // the zoom passed in.
    m_scaled->setZoom(nearestStep(zoom));
    // The form fills the window below the menu bar (it has no tool or status bar), beside the
    // side panel if that is wanted.
    const QSize size = openingSize(m_scaled->zoom());
    m_window->resize(size);
    // Where it is, unless the larger window would leave the screen there.
    keepInside(size);
    m_area->place();
}
