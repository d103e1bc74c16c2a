// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopwindow.h"

#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QShortcut>

#include <algorithm>
#include <cmath>

// The window's icon is compiled into the static library, whose resources the linker keeps only
// when something refers to them.
static void initResources()
{
    Q_INIT_RESOURCE(modcalc);
}

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString zoomKey = QStringLiteral("window/zoom");
const QString sidePanelKey = QStringLiteral("window/history");

// The zoom step nearest to zoom.
double nearestStep(double zoom)
{
    const auto &steps = DesktopWindow::zoomSteps;
    if (!std::isfinite(zoom))
        return steps.front();
    return *std::min_element(steps.begin(), steps.end(),
        [zoom](double a, double b) { return std::abs(a - zoom) < std::abs(b - zoom); });
}

} // namespace

DesktopWindow::DesktopWindow(QMainWindow *window, QWidget *form)
    : QObject(window)
    , m_window(window)
{
    window->takeCentralWidget();
    m_scaled = new ScaledForm(form);
    m_area = new DesktopArea(m_scaled);
    window->setCentralWidget(m_area);
    window->setWindowTitle(QStringLiteral("modcalc"));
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

double DesktopWindow::defaultZoom(int availableHeight)
{
    const auto fits = [availableHeight](double zoom) {
        return 3 * ScaledForm::scaled(ScaledForm::formSize.height(), zoom) <= 2 * availableHeight;
    };
    const auto step = std::find_if(zoomSteps.rbegin(), zoomSteps.rend(), fits);
    return step != zoomSteps.rend() ? *step : zoomSteps.front();
}

void DesktopWindow::restore()
{
    const QSettings settings;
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
        for (double step : zoomSteps)
            if (step <= fitted + 0.01)
                zoom = step;
    }
    m_scaled->setZoom(zoom);
    m_area->place();
}

void DesktopWindow::save() const
{
    QSettings settings;
    settings.setValue(geometryKey, m_window->saveGeometry());
    settings.setValue(zoomKey, m_scaled->zoom());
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
    const int needed = m_scaled->leastSize(m_scaled->zoom()).width() + m_area->sideWidth();
    if (resizable && m_area->width() < needed)
        m_window->resize(m_window->width() + needed - m_area->width(), m_window->height());
}

void DesktopWindow::zoomIn()
{
    const double now = m_scaled->zoom();
    const auto next = std::find_if(
        zoomSteps.begin(), zoomSteps.end(), [now](double step) { return step > now + 0.01; });
    if (next != zoomSteps.end())
        zoomTo(*next);
}

void DesktopWindow::zoomOut()
{
    const double now = m_scaled->zoom();
    const auto next = std::find_if(
        zoomSteps.rbegin(), zoomSteps.rend(), [now](double step) { return step < now - 0.01; });
    if (next != zoomSteps.rend())
        zoomTo(*next);
}

void DesktopWindow::resetZoom()
{
    const QScreen *screen = m_window->screen();
    zoomTo(defaultZoom(screen ? screen->availableGeometry().height() : 0));
}

void DesktopWindow::zoomTo(double zoom)
{
    if (m_window->isMaximized() || m_window->isFullScreen())
        m_window->showNormal();
    m_scaled->setZoom(nearestStep(zoom));
    // The form fills the window (it has no menu, tool or status bar), beside the side panel if
    // that is shown.
    const QSize size = m_scaled->naturalSize(m_scaled->zoom());
    const QWidget *side = m_area->side();
    const int sideWidth = side && side->isVisible() ? m_area->sideWidth() : 0;
    m_window->resize(size.width() + sideWidth, size.height());
    m_area->place();
}
