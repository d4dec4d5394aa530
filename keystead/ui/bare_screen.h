// A screen that no window manager looks after, as on a kiosk or a bare X server: windows there get
// no title bar, cannot be moved, and Qt puts dialogs in the middle, over what the page shows.
#pragma once

#include <QWidget>
#include <optional>

namespace keystead::ui {

/// Whether a window manager frames our windows. Asked anew each time: one may start later.
bool windowsAreManaged();

/// Without a window manager, gives the window a title strip, by which it can also be dragged,
/// unless it shows its title itself. With one, does nothing.
void addTitleOnBareScreen(QWidget& window, bool titled);

/// For a window of fixed size: where Qt would frame it with buttons to minimise and maximise it,
/// as Qt 6.4 does on GNOME's Wayland compositor, it goes without Qt's frame and shows its title,
/// and a thin border, itself; it is moved by its title or background. Elsewhere as
/// addTitleOnBareScreen. Call it before the window is first shown.
void frameFixedSizeWindow(QWidget& window, bool titled);

/// Whether frameFixedSizeWindow took Qt's frame away from the window.
bool framesItself(const QWidget& window);

/// Without a window manager, puts the window at its size in the top right corner of the screen,
/// away from the middle of a page, where a site shows the codes that a dialog asks for.
void placeOnBareScreen(QWidget& window);

/// Under X, with or without a window manager, puts the window in the top right corner of the
/// screen, for a dialog that asks for what the page shows in its middle. A Wayland compositor
/// places windows itself.
void placeBesidePage(QWidget& window);

/// Moves a window by its background, for a screen where nothing else can.
class BackgroundDrag {
public:
    /// True when the event was one of a drag.
    bool handle(QWidget& window, const QEvent& event);

private:
    std::optional<QPoint> grabbedAt_;
};

}  // namespace keystead::ui
