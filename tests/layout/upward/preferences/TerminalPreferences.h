#pragma once

// Must fail the floors check: preferences sit below the session.
#include "session/TerminalSession.h"
