#pragma once

#include "PtyTestHost.h"
#include "SessionTestDoubles.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "session/TerminalWorkspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// A close confirmer that records whom it was asked about and answers as told; `during`
// runs while the question is open, as a modal alert's event loop would let other events in.
class ScriptedConfirmer : public TerminalTabCloseConfirming
{
public:
    bool confirmClose(TerminalSession &session) override
    {
        asked.append(session.id());
        if (during)
            during();
        return answer;
    }

    bool answer = true;
    QList<QUuid> asked;
    std::function<void()> during;
};

// Real bash for local tabs; ssh tabs get a FakeHost, so no test connects anywhere.
inline TerminalSession::HostFactory testHosts()
{
    return [](TerminalSession &session) -> std::unique_ptr<TerminalHostControlling> {
        if (session.launchConfiguration().isSsh())
            return std::make_unique<FakeHost>(session);
        return std::make_unique<PtyTestHost>(session);
    };
}

inline PtyTestHost *ptyHost(TerminalSession *session)
{
    return session ? dynamic_cast<PtyTestHost *>(session->controller()) : nullptr;
}

inline constexpr int patienceMs = 60000;

inline bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patienceMs); }

inline QString physical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

// A workspace on real shells over fresh stores, with its own profile store and a scripted
// close confirmer.
class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(AppPaths::applicationSupport()).removeRecursively();
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("defaults.json")));
        profiles = std::make_unique<TerminalProfileStore>(*m_defaults);
        // The built-in default profile, stored, so profiles added later are not the default.
        profiles->upsertProfile(profiles->defaultProfile());
    }

    std::unique_ptr<TerminalWorkspace> make(bool automaticallyStart = true, TerminalSession::HostFactory hosts = testHosts(),
                                            TerminalWorkspace::ListReading lists = TerminalWorkspace::ListReading::atOnce)
    {
        auto owned = std::make_unique<ScriptedConfirmer>();
        confirmer = owned.get();
        auto workspace = std::make_unique<TerminalWorkspace>(std::move(hosts), std::move(owned), profiles.get(),
                                                             automaticallyStart, lists);
        workspace->setProfileStore(profiles.get());
        return workspace;
    }

    QString makeFolder(const QString &name)
    {
        const QString path = m_folder.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    void setDefaultProfile(const std::function<void(TerminalProfile &)> &edit)
    {
        TerminalProfile profile = profiles->defaultProfile();
        edit(profile);
        profiles->upsertProfile(profile);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<TerminalProfileStore> profiles;
    ScriptedConfirmer *confirmer = nullptr;
};
