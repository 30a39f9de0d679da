#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the Qt application, so pending
// saves are flushed as they are when the user quits.
namespace SignalQuit {

// Call once, after the application object exists.
void install();

}  // namespace SignalQuit
