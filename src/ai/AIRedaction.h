#pragma once

#include <QString>

class QUrl;

// Masking for what the AI features show or log about their network traffic: a URL loses its
// user info, query and fragment (where keys and tokens travel); a message has every URL in
// it shortened so and is then passed through the sensitive-text redactor.
namespace AIRedaction {

QString redactedURL(const QUrl &url);
QString redactedMessage(const QString &message);

}  // namespace AIRedaction
