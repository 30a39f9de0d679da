/*
 * Decodes the C library's message for an error code into a QString.
 */
#include "platform/SystemError.h"

#include <cstring>

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
