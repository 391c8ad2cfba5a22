#pragma once

class QWidget;

namespace vantrel {

// Ends the program as its close box does (the screen stopped, the report
// buffer file removed) when the session ends it with SIGTERM, SIGHUP or SIGINT.
void CloseOnTerminationSignals(QWidget* window);

}  // namespace vantrel
