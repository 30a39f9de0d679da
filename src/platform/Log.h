#pragma once

#include <QString>

// One-line logging of background failures, in the form
// "Tidewell quick path save failed: <description>". Never pass secrets in a description.
namespace Log {

void loadFailed(const QString &product, const QString &subject, const QString &description);
void saveFailed(const QString &product, const QString &subject, const QString &description);
// Any other single line for the log.
void line(const QString &text);

}  // namespace Log
