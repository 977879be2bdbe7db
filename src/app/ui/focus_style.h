#pragma once

namespace kmt3::app {

// The program's look on top of the platform's style: the keyboard's focus
// is drawn clearly on every control (a frame two points wide in the
// highlight colour, in the highlighted text's colour over a highlighted
// cell), the command bar's buttons too, at every scale and in the
// platform's high-contrast colours, which set those two colours. Called
// once; later calls do nothing.
void useClearFocusStyle();

}  // namespace kmt3::app
