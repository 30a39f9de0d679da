/*
 * Gives each end reason its fixed text and lists them all; a new enumerator has to be added to
 * both the switch and the list.
 */
#include "host/ZModemBridgeEndReason.h"

QString rawValue(ZModemBridgeEndReason value)
{
    switch (value) {
    case ZModemBridgeEndReason::none: return QStringLiteral("none");
    case ZModemBridgeEndReason::userCancelled: return QStringLiteral("userCancelled");
    case ZModemBridgeEndReason::timedOut: return QStringLiteral("timedOut");
    }
    return {};
}

template <>
QList<ZModemBridgeEndReason> allCases<ZModemBridgeEndReason>()
{
    return {ZModemBridgeEndReason::none, ZModemBridgeEndReason::userCancelled, ZModemBridgeEndReason::timedOut};
}
