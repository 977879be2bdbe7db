#pragma once

class QWidget;

namespace kmt3::app {

// The room a window manager's title bar takes above a window, in points.
inline constexpr int kTitleBarRoom = 32;

// Every dialog the program opens, from now on, fits on its screen with its
// title bar in reach (the main window opens maximized): one larger than the screen is made as large as the
// screen lets it (its contents scroll or give way), and one placed past an
// edge is moved in. Laptops at 125 or 150 % leave as little as 1024 × 576
// points. Called once; later calls do nothing.
void keepWindowsOnScreen();

// The same for one window, now.
void fitOnScreen(QWidget* window);

}  // namespace kmt3::app
