#pragma once

#include "shortcuts/TerminalShortcut.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The shortcuts folder of one test: a temporary folder in place of the real one, with the
// vault's cached key forgotten before and after.
class ShortcutFolder
{
public:
    ShortcutFolder();
    ~ShortcutFolder();
    QString path() const { return m_folder.path() + QStringLiteral("/terminal-shortcuts"); }
    QString file(const QString &name) const { return path() + QLatin1Char('/') + name; }
    // Every byte of every file under the folder, for checks that a secret is nowhere.
    QByteArray allBytes() const;

private:
    QTemporaryDir m_folder;
};

// The lines the program logs while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    QString text() const { return lines().join(QLatin1Char('\n')); }
    bool contains(const QString &fragment) const { return text().contains(fragment); }
};

// The permission bits of a path as stat reports them (0600, 0700); -1 when missing.
int fileMode(const QString &path);

// A macro as a fresh recording leaves it: "sudo true" then a password typed with echo off.
TerminalShortcut recordedWithPassword(const QByteArray &password, const QDateTime &updatedAt = QDateTime::currentDateTimeUtc());
// A macro of one ordinary step.
TerminalShortcut plainShortcut(const QString &title, const QDateTime &updatedAt, const QByteArray &bytes = "ls\r");
