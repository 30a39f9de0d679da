#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Where the route diagnostic plan types a probe command for the user to run: the selected
// tab, when it is a local shell. The plan only knows this interface; the workspace side
// provides it.
class SSHRouteCommandStager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a tab that can take a staged command is selected.
    virtual bool canStage() const = 0;
    // Types the command into that tab without a line end, so it waits at the prompt for the
    // user's Return. The localized reason when it was refused, nothing when it was typed.
    virtual std::optional<QString> stage(const QString &command) = 0;

signals:
    // The selected tab, or what it runs, changed.
    void canStageChanged();
};
