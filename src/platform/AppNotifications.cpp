/*
 * Creates the one notification hub on first use and returns it.
 */
#include "platform/AppNotifications.h"

AppNotifications &AppNotifications::shared()
{
    static AppNotifications instance;
    return instance;
}
