#pragma once

class QWidget;

namespace kmt3::app {

// Turns of the wheel over a closed drop-down whose value saves as it is
// chosen go on to what lies under it: scrolling a window never changes a
// value the user did not pick.
void wheelPassesOn(QWidget* widget);

}  // namespace kmt3::app
