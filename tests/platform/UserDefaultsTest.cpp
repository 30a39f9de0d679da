#include "platform/UserDefaults.h"

#include "platform/SerialQueue.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath("config/Tidewell/defaults.json"); }

    void writeRaw(const QByteArray &bytes)
    {
        TestFiles::write(path(), bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(UserDefaultsTest, EveryValueTypeSurvivesARestart)
{
    {
        UserDefaults defaults(path());
        defaults.setBool("b", false);
        defaults.setInteger("i", 20000);
        defaults.setReal("r", 1.08);
        defaults.setReal("integral", 14.0);
        defaults.setString("s", "");
        defaults.setStringList("l", {"PingFang SC", "Noto Sans"});
        defaults.setDictionary("d", QJsonObject{{"newTab", "command+char:t"}});
    }
    UserDefaults reloaded(path());
    EXPECT_EQ(reloaded.boolValue("b"), false);
    EXPECT_EQ(reloaded.integerValue("i"), 20000);
    EXPECT_EQ(reloaded.realValue("r"), 1.08);
    EXPECT_EQ(reloaded.realValue("integral"), 14.0);
    EXPECT_EQ(reloaded.stringValue("s"), QString(""));
    EXPECT_EQ(reloaded.stringListValue("l"), QStringList({"PingFang SC", "Noto Sans"}));
    EXPECT_EQ(reloaded.dictionaryValue("d")->value("newTab").toString(), "command+char:t");
}

TEST_F(UserDefaultsTest, TypedReadsRefuseOtherTypes)
{
    writeRaw(R"({"text":"1200","integral":1200.0,"fraction":1200.5,"flag":1,"mixed":["a",2],"big":1e300})");
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.integerValue("text"));
    EXPECT_FALSE(defaults.boolValue("flag"));
    EXPECT_EQ(defaults.integerValue("integral"), 1200);
    EXPECT_FALSE(defaults.integerValue("fraction"));
    EXPECT_EQ(defaults.realValue("fraction"), 1200.5);
    EXPECT_FALSE(defaults.integerValue("big"));
    EXPECT_FALSE(defaults.stringListValue("mixed"));
    EXPECT_FALSE(defaults.stringValue("absent"));
    EXPECT_TRUE(defaults.value("absent").isUndefined());
}

TEST_F(UserDefaultsTest, RecordListsAreCompactArrayTextAndOnlyThatReadsAsOne)
{
    writeRaw(R"({"list":"[{\"id\":1}]","object":"{\"id\":1}","broken":"[{","number":1,"null":null})");
    UserDefaults defaults(path());
    EXPECT_EQ(defaults.arrayTextValue("list"), QJsonArray({QJsonObject{{"id", 1}}}));
    EXPECT_EQ(defaults.arrayTextValue("absent"), QJsonArray()) << "nothing stored is an empty list";
    for (const char *key : {"object", "broken", "number", "null"})
        EXPECT_FALSE(defaults.arrayTextValue(key)) << key;

    defaults.setArrayText("written", QJsonArray{QJsonObject{{"b", true}, {"a", "x"}}, 2});
    EXPECT_EQ(defaults.value("written"), R"([{"a":"x","b":true},2])");
}

TEST_F(UserDefaultsTest, EachAssignmentWritesTheFileAndSignalsItsKey)
{
    UserDefaults defaults(path());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setInteger("terminal.scrollbackLines", 500);
    defaults.setInteger("terminal.scrollbackLines", 500);  // the same value still writes and signals
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "terminal.scrollbackLines");
    EXPECT_EQ(UserDefaults(path()).integerValue("terminal.scrollbackLines"), 500);

    defaults.remove("terminal.scrollbackLines");
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(UserDefaults(path()).contains("terminal.scrollbackLines"));
    EXPECT_EQ(QFile(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// The file holds the SSH profiles too: a change returns while the file is written on the
// writer, the changes made meanwhile reach the file together, and the next store on the file
// (the next launch) and one that goes away (a quit) wait for them.
TEST_F(UserDefaultsTest, AssignmentsReturnBeforeTheFileIsWrittenAndTheLastReachesIt)
{
    const auto stored = [this] { return QJsonDocument::fromJson(TestFiles::read(path())).object(); };
    auto defaults = std::make_unique<UserDefaults>(path());
    defaults->setInteger("fontSize", 12);
    defaults->setBool("gone", true);
    UserDefaults::waitUntilWritten();
    ASSERT_EQ(stored().value("fontSize"), 12);

    QSemaphore held;
    UserDefaults::writeQueue().async([&held] { held.acquire(); });
    for (int size = 13; size <= 16; ++size)
        defaults->setInteger("fontSize", size);
    defaults->remove("gone");
    defaults->setString("theme", "dusk");
    EXPECT_EQ(defaults->integerValue("fontSize"), 16) << "the store answers at once";
    EXPECT_EQ(stored(), (QJsonObject{{"fontSize", 12}, {"gone", true}})) << "the file was written while the window waited";
    held.release();
    EXPECT_EQ(UserDefaults(path()).values(), (QJsonObject{{"fontSize", 16}, {"theme", "dusk"}}));

    defaults->setInteger("fontSize", 17);
    defaults.reset();
    EXPECT_EQ(stored().value("fontSize"), 17) << "the last change of a store that went away";
}

TEST_F(UserDefaultsTest, AnUnreadableFileReadsEmptyAndIsKeptBeforeTheFirstSave)
{
    for (const QByteArray &bytes : {QByteArray("{\"a\": tru"), QByteArray("[1,2]")}) {
        writeRaw(bytes);
        UserDefaults defaults(path());
        EXPECT_TRUE(defaults.values().isEmpty());
        QDir folder(m_dir.filePath("config/Tidewell"));
        const int backupsBefore = folder.entryList({"defaults.json.unreadable-*"}).size();
        defaults.setBool("x", true);
        const QStringList backups = folder.entryList({"defaults.json.unreadable-*"});
        ASSERT_EQ(backups.size(), backupsBefore + 1);
        QFile backup(folder.filePath(backups.last()));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), bytes);
        EXPECT_EQ(UserDefaults(path()).boolValue("x"), true);
        QFile::remove(path());
    }
}

TEST_F(UserDefaultsTest, AFileBeyondTheBoundIsRefusedUnreadAndKeptWholeBeforeTheFirstSave)
{
    // Valid JSON, a value padded past the bound: read, it would cost a second and hundreds of MB.
    QByteArray bytes = "{\"pad\":\"";
    // The bound is 64 MiB.
    bytes += QByteArray(64 * 1024 * 1024, 'x');
    bytes += "\",\"kept\":true}";
    writeRaw(bytes);
    QStringList logged;
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { sink->append(line); });
    UserDefaults defaults(path());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(defaults.values().isEmpty());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith("Tidewell defaults load failed: the file is larger than")) << logged.first().toStdString();

    defaults.setBool("x", true);
    QDir folder(m_dir.filePath("config/Tidewell"));
    const QStringList backups = folder.entryList({"defaults.json.unreadable-*"});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(TestFiles::read(folder.filePath(backups.first())), bytes);
    EXPECT_EQ(UserDefaults(path()).boolValue("x"), true);
}

TEST_F(UserDefaultsTest, MissingFileReadsEmptyWithoutWritingAnything)
{
    UserDefaults defaults(path());
    EXPECT_TRUE(defaults.values().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

}  // namespace
