#pragma once

#include "preferences/TerminalPreferences.h"
