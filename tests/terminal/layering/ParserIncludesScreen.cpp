// Must not compile: the parser layer sees only itself and the core, never the screen.
#include "parser/VtParser.h"
#include "screen/TerminalScreen.h"
