#pragma once

namespace kmt3::app {

// The program speaks Russian whatever the system's language: numbers,
// dates and the calendar follow the Russian locale, and Qt's own dialogs
// and buttons take Qt's Russian translation. Run once the application
// exists, before any window. False when the translation is not installed
// (Qt's own texts then stay as Qt has them).
bool installRussianLocale();

}  // namespace kmt3::app
