/*
 * Gives the sheet tests readable QString values in failure messages, short access to the system
 * clipboard and a stager that records commands instead of typing them.
 */
#pragma once

#include "ssh/SSHRouteCommandStager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to be in the same global namespace
// as QString.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

inline QString clipboardText() { return QGuiApplication::clipboard()->text(); }
inline void setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

// A stager that records what it was asked to type.
class RecordingStager : public SSHRouteCommandStager
{
public:
    bool canStage() const override { return available; }
    std::optional<QString> stage(const QString &command) override
    {
        staged.append(command);
        // No error text means success, upon which the sheet shows its "staged" message.
        return std::nullopt;
    }
    void setAvailable(bool value)
    {
        available = value;
        // Emitted after the value is stored, so that a slot calling canStage() sees the new one.
        emit canStageChanged();
    }

    bool available = true;
    QStringList staged;
};
