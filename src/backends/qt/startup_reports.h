#pragma once
// What Qt itself writes to standard error while the program starts.

namespace plakaru::platform::qt {

// Keeps Qt's start-up reports that tell a user nothing off standard error: the browser engine's
// dump of its settings (category qt.webenginecontext, info and debug), its notice that there is
// no OpenGL (the program asks for none) and its notice that it was opened after the application
// object (the program opens it as a plugin), and Qt's notice that XDG_RUNTIME_DIR is not set. Every
// other report goes to standard error as Qt writes it. A user who sets QT_LOGGING_RULES has
// asked for reports: those rules win, and the notices stay.
// Called before the application is made.
void QuietStartupReports();

}  // namespace plakaru::platform::qt
