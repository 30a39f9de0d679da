#pragma once

#include "sidebar/SSHProfileEditorDestination.h"
#include "ssh/SSHConnectionProfile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The text forms in which the SSH profile editor shows a profile's lists and numbers, and how
// those texts read back. Pure functions; nothing here fails: what does not read is dropped or
// takes its fallback, and the store's cleaning clamps the rest.
//
// Jump hosts are one line each: "name|user@host:port|key1,key2" (the name and its bar only
// when there is a name). A host that holds a colon (an IPv6 address) is written and read in
// square brackets, "user@[fe80::1]:22", so such a hop survives being opened and saved.
namespace SSHProfileEditorForms {

// Splits at every line break (LF, VT, FF, CR, NEL, LS, PS), trims each piece and drops the
// empty ones; order and duplicates stay.
QStringList lines(const QString &text);
// A whole decimal integer with an optional sign and nothing else around it but blanks; none
// for anything else, an overflow included.
std::optional<qint64> parseInteger(const QString &text);
qint64 integer(const QString &text, qint64 fallback);

// Tags typed with commas (also full-width ones), blanks, tabs or line breaks between them,
// cleaned as the profile cleans its tags.
QStringList parseTags(const QString &text);
QString tagsText(const QStringList &tags);

// "user@host:port", the user and port optional (port 22 when absent or unreadable).
SSHProfileEditorDestination parseDestination(const QString &text);
std::optional<SSHJumpHost> parseJumpHostLine(const QString &line);
QList<SSHJumpHost> parseJumpHosts(const QString &text);
QString jumpHostLine(const SSHJumpHost &hop);
QString jumpHostText(const QList<SSHJumpHost> &hops);

// One editor line per forward ("local|8080|db:5432"), and back; lines that do not read are dropped.
QString portForwardText(const QList<SSHPortForward> &forwards);
QList<SSHPortForward> parsePortForwards(const QString &text);

// The profiles by their group's display name, each list in input order.
QMap<QString, QList<SSHConnectionProfile>> groupByGroupName(const QList<SSHConnectionProfile> &profiles);

}  // namespace SSHProfileEditorForms
