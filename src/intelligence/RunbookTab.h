#pragma once

#include "ssh/TerminalEnvironmentKind.h"

#include <QString>

#include <optional>

// What a runbook's header reads of the tab its commands ran in. The tab's session implements it.
class RunbookTab
{
public:
    virtual ~RunbookTab() = default;

    virtual QString tabTitle() const = 0;
    virtual std::optional<QString> tabSubtitle() const = 0;
    virtual TerminalEnvironmentKind environmentKind() const = 0;
};
