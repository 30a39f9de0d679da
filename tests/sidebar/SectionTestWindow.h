#pragma once

#include "platform/UserDefaults.h"
#include "preferences/TerminalProfileStore.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A window holding one sidebar section over real stores in a temporary defaults file and a
// workspace whose tabs run nothing, shown offscreen.
class SectionTestWindow
{
public:
    static constexpr int patience = 15000;

    SectionTestWindow()
        : workspace(TerminalSession::HostFactory{}, nullptr, &profiles, false)
    {
        window.resize(300, 900);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(10, 10, 10, 10);
        layout = column;
    }

    template <typename Section>
    Section *show(Section *section)
    {
        layout->addWidget(section);
        layout->addStretch(1);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        window.activateWindow();
        section->setExpanded(true);
        return QTest::qWaitFor([section] { return !section->isAnimating(); }, patience) ? section : nullptr;
    }

    QByteArray defaultsFile() const
    {
        UserDefaults::waitUntilWritten();
        QFile file(folder.filePath(QStringLiteral("defaults.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Types as a person does, one key at a time, into the focused control of `target`.
    static void type(QWidget *target, const QString &text)
    {
        for (const QChar c : text) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::keyClicks(target, QString(c));
        }
    }

    // The tab's shell reports that it waits at its prompt, as an integrated one does: text the
    // app types for the user goes there without a question.
    static void reportPrompt(TerminalSession &tab)
    {
        tab.prepareLaunch();
        tab.receiveOutput("\x1b]777;Tidewell;" + tab.shellIntegrationNonce() + ";context=2f,,501,,\a");
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    TerminalProfileStore profiles{defaults};
    SSHConnectionStore sshProfiles{defaults};
    TerminalWorkspace workspace;
    QWidget window;
    QVBoxLayout *layout = nullptr;
};
