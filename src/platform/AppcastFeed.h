#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class SoftwareVersion;

// One release offered by an update feed.
struct AppcastItem {
    QString title;
    // The version the release calls itself for people (its short version when the feed
    // gives one, else its version).
    QString version;
    // Release notes as the feed carries them (often HTML), and a page holding them.
    QString notes;
    QUrl releaseNotesURL;
    // Where people get the release: its download, else its page. Always http or https.
    QUrl downloadURL;
};

// The update feed: an RSS document whose items describe releases. Elements and attributes
// are read by their local names, whatever namespace the feed puts them in: an item's
// "version" and "shortVersionString" (as elements or as attributes of its "enclosure"),
// "description", "releaseNotesLink", "link", the enclosure's "url" and "os".
namespace AppcastFeed {

struct ParseResult {
    QList<AppcastItem> items;
    // Empty when the document was read; otherwise why not.
    QString error;
};

// Reads a feed. Items for another operating system, without a version that reads as one,
// or without an http(s) address to get them from are left out; a document that is not a
// well-formed RSS feed is an error.
ParseResult parse(const QByteArray &document, const QString &operatingSystem);

// The newest item that is newer than `current`, if any.
std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const SoftwareVersion &current);

// Whether a link from the feed may be handed to the browser: http or https with a host.
bool isOpenableLink(const QUrl &url);

}  // namespace AppcastFeed
