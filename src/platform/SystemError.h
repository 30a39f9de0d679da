#pragma once

#include <QString>

// The system's own words for an errno value ("No such file or directory"), in the locale's
// encoding as the C library gives them.
QString systemError(int code);
