// The SSH section of the whole application while a large estate of saved profiles is still
// read (that takes seconds): what the user saves or imports meanwhile is in the settings file
// at once, so the next start shows it also after a kill or a quit that came before the read
// ended. The read is held here as a slow machine holds it.
#include "ModalAnswerer.h"
#include "WholeAppTeardown.h"

#include "app/views/ContentView.h"
#include "app/views/SidebarView.h"
#include "app/views/TidewellApp.h"
#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "ssh/SSHConnectionStore.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace SSHProfilesWhileReadLiveTestCases {

constexpr int patience = 60000;
constexpr int profileCount = 50000;

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patience); }

class SSHProfilesWhileReadLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As the app stores them, every field written.
        QJsonArray profiles;
        for (int i = 0; i < profileCount; ++i) {
            SSHConnectionProfile profile;
            profile.name = QStringLiteral("fleet-%1").arg(i);
            profile.host = QStringLiteral("fleet-%1.example.test").arg(i);
            profile.user = QStringLiteral("deploy");
            profile.groupName = QStringLiteral("rack-%1").arg(i % 40);
            profiles.append(profile.toJson());
        }
        TestFiles::write(AppPaths::defaultsFile(),
                         QJsonDocument(QJsonObject{{SSHConnectionStore::storageKey,
                                                    QString::fromUtf8(QJsonDocument(profiles).toJson(QJsonDocument::Compact))},
                                                   {"app.updateFeedBaseURL", ""}})
                             .toJson());
        SSHConnectionStore::loadQueue().async([this] { m_held.acquire(); });
        app = std::make_unique<TidewellApp>(UserDefaults::standard(), QString());
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
        ssh = app->contentView()->sidebar()->sshSection();
        QTest::mouseClick(ssh->header(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return ssh->isExpanded() && !ssh->isAnimating(); }));
        ASSERT_TRUE(ssh->showsReadingNote());
    }

    void TearDown() override
    {
        endWholeApp(app);
        m_held.release();
        SSHConnectionStore::loadQueue().waitUntilIdle();
    }

    // The names of the profiles the next start lists, from the settings file as it is now (as a
    // kill would leave it).
    static QStringList namesAtNextStart()
    {
        QTemporaryDir next;
        const QString copy = next.filePath("defaults.json");
        if (!QFile::copy(AppPaths::defaultsFile(), copy))
            return {};
        QStringList names;
        {
            UserDefaults defaults(copy);
            const SSHConnectionStore store(defaults);
            for (const SSHConnectionProfile &profile : store.profiles())
                names.append(profile.name);
        }
        UserDefaults::waitUntilWritten();
        return names;
    }

    std::unique_ptr<TidewellApp> app;
    SSHProfilesSection *ssh = nullptr;

private:
    QSemaphore m_held;
};

// A profile saved from the Add sheet while the saved ones are read is in the settings file when
// Save returns: a kill right after it loses nothing.
TEST_F(SSHProfilesWhileReadLiveTest, AProfileSavedWhileTheyAreReadIsOnDiskWhenSaveReturns)
{
    QTest::mouseClick(ssh->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return ssh->editorSheet() && ssh->editorSheet()->isVisible(); }));
    SSHProfileEditorSheet *sheet = ssh->editorSheet();
    QTest::keyClicks(sheet->nameField(), QStringLiteral("saved-while-reading"));
    QTest::keyClicks(sheet->hostField(), QStringLiteral("new.example.test"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

    const QStringList next = namesAtNextStart();
    EXPECT_TRUE(ssh->showsReadingNote()) << "the read ended first";
    EXPECT_TRUE(next.contains(QStringLiteral("saved-while-reading")));
    EXPECT_EQ(next.size(), profileCount + 1);
}

// Hosts imported from the OpenSSH configuration while the saved profiles are read are kept like
// the other changes made meanwhile: a quit before the read ends loses none of them.
TEST_F(SSHProfilesWhileReadLiveTest, AnImportConfirmedWhileTheyAreReadIsKeptAcrossAQuit)
{
    TestFiles::write(AppPaths::home() + QStringLiteral("/.ssh/config"),
                     "Host imported-while-reading\n  HostName 10.1.2.3\n  User deploy\n");
    {
        ModalAnswerer answers({L10n::text("ssh.import")});
        QTest::mouseClick(ssh->importButton(), Qt::LeftButton);
        ASSERT_EQ(answers.seen.size(), 1);
    }
    // The configuration is read away from the window first.
    ASSERT_TRUE(waitFor([] { return TestFiles::read(AppPaths::defaultsFile()).contains("imported-while-reading"); }));
    EXPECT_TRUE(ssh->showsReadingNote()) << "the read ended first";
    endWholeApp(app);

    const QStringList next = namesAtNextStart();
    EXPECT_TRUE(next.contains(QStringLiteral("imported-while-reading")));
    EXPECT_EQ(next.size(), profileCount + 1);
}

}  // namespace SSHProfilesWhileReadLiveTestCases
