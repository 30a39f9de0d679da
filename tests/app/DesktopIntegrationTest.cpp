#include "TestEnvironment.h"
#include "platform/AppIdentity.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// `make install` runs this same install step; the desktop then finds the entry, its icon and
// the program by the names the running windows carry.
TEST(DesktopIntegration, InstallsTheProgramWithAnEntryAndIconThatNameEachOther)
{
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(TIDEWELL_CMAKE_COMMAND),
                  {"--install", TestEnvironment::buildFolder(), "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString identity = AppIdentity::bundleIdentifierString();
    const QString entryPath = prefix.filePath("share/applications/" + identity + ".desktop");
    ASSERT_TRUE(QFileInfo::exists(entryPath));
    QSettings entry(entryPath, QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    EXPECT_EQ(entry.value("Type").toString(), "Application");
    EXPECT_EQ(entry.value("Name").toString(), "Tidewell");
    EXPECT_EQ(entry.value("Icon").toString(), identity);
    // Qt names the X11 window class after the application name.
    EXPECT_EQ(entry.value("StartupWMClass").toString(), QString::fromLatin1(AppIdentity::productName));

    const QString program = prefix.filePath("bin/" + entry.value("Exec").toString());
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QFile icon(prefix.filePath("share/icons/hicolor/scalable/apps/" + identity + ".svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().startsWith("<svg"));
}

}  // namespace
