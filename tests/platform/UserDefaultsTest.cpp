#include "platform/UserDefaults.h"

#include "platform/SerialQueue.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include <malloc.h>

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

// A list of records kept as JSON text in one value, as the SSH profiles are: long, and full
// of escapes once it is written inside the file.
QString longListText(const QString &extra = {})
{
    QJsonArray records;
    for (int i = 0; i < 2000; ++i)
        records.append(QJsonObject{{"name", QStringLiteral("h%1%2").arg(i).arg(extra)},
                                   {"host", QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256)},
                                   {"notes", "a \"quoted\" back\\slash/ tab\t line\nend \x1f"}});
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

// The file as this build and earlier ones write it (and as a hand may edit it) is read back
// value for value as QJsonDocument reads it, long texts and all.
TEST_F(UserDefaultsTest, ALongTextReadsBackAsWrittenBesideTheOtherValues)
{
    const QString ascii = longListText();
    const QString wide = longListText(QStringLiteral(" caf\u00e9 \u751f\u4ea7 \U0001F680"));
    const auto written = [](const QJsonObject &object) { return QJsonDocument(object).toJson(); };
    const QByteArray asciiToken = QJsonDocument(QJsonArray{ascii}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    struct Case {
        const char *what;
        QByteArray file;
    };
    const QList<Case> cases{
        {"ASCII, between other values",
         written({{"a.flag", true}, {"ssh.connectionProfiles.v1", ascii}, {"z.list", QJsonArray{"x", 2}}})},
        {"beyond ASCII", written({{"ssh.connectionProfiles.v1", wide}, {"terminal.fontSize", 13}})},
        {"two long texts", written({{"first", ascii}, {"second", wide}})},
        {"escapes Qt does not write",
         "{\"k\": \"" + QByteArray(70000, 'x') + "\\u00e9\\/\\ud83d\\ude80\\uD83D\\uDE80\", \"n\": 1}"},
        {"an escape JSON does not define", "{\"k\": \"" + QByteArray(70000, 'x') + "\\q\"}"},
        {"the same key twice, the long text first", "{\"k\": " + asciiToken + ", \"k\": \"short\"}"},
        {"the same key twice, the long text last", "{\"k\": \"short\", \"k\": " + asciiToken + "}"},
        {"a long text inside an object", "{\"outer\": {\"k\": " + asciiToken + "}, \"n\": 2}"},
        {"a long text in a list", "{\"outer\": [" + asciiToken + "]}"},
        {"a null character beside a long text", "{\"k\": " + asciiToken + ", \"nul\": \"\\u00000\"}"},
    };
    for (const Case &test : cases) {
        QJsonParseError error;
        const QJsonObject expected = QJsonDocument::fromJson(test.file, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << test.what;
        writeRaw(test.file);
        UserDefaults defaults(path());
        EXPECT_EQ(defaults.values(), expected) << test.what;
        for (const QString &key : expected.keys()) {
            EXPECT_TRUE(defaults.contains(key)) << test.what;
            EXPECT_EQ(defaults.value(key), expected.value(key)) << test.what << " " << key.toStdString();
        }
        // Written again, the file reads as before.
        defaults.setBool("written", true);
        UserDefaults::waitUntilWritten();
        QJsonObject rewritten = expected;
        rewritten.insert("written", true);
        EXPECT_EQ(QJsonDocument::fromJson(TestFiles::read(path())).object(), rewritten) << test.what;
    }
}

// A long text that is not JSON text makes the whole file unreadable, as it always did: it
// reads empty and is kept aside before it is first overwritten.
TEST_F(UserDefaultsTest, ALongTextThatIsNotJsonTextLeavesTheFileUnreadableAndKept)
{
    const QByteArray padding(70000, 'x');
    for (const QByteArray &broken : {QByteArray("\xff\xfe"), QByteArray("\\u12g4"), QByteArray("\xe2\x82")}) {
        const QByteArray bytes = "{\"flag\": true, \"k\": \"" + padding + broken + padding + "\"}";
        writeRaw(bytes);
        UserDefaults defaults(path());
        EXPECT_TRUE(defaults.values().isEmpty());
        defaults.setBool("x", true);
        QDir folder(m_dir.filePath("config/Tidewell"));
        const QStringList backups = folder.entryList({"defaults.json.unreadable-*"});
        ASSERT_FALSE(backups.isEmpty());
        EXPECT_EQ(TestFiles::read(folder.filePath(backups.last())), bytes);
        EXPECT_EQ(UserDefaults(path()).values(), (QJsonObject{{"x", true}}));
        for (const QString &backup : backups)
            QFile::remove(folder.filePath(backup));
    }
}

// The long text stays as the file held it until it is assigned: settings changed meanwhile,
// and a quit, keep it; the text itself assigned keeps the new one.
TEST_F(UserDefaultsTest, ChangesMadeWhileALongTextIsStillAsReadKeepItOrReplaceIt)
{
    const QString list = longListText();
    writeRaw(QJsonDocument(QJsonObject{{"ssh.connectionProfiles.v1", list}, {"fontSize", 12}}).toJson());

    auto defaults = std::make_unique<UserDefaults>(path());
    EXPECT_TRUE(defaults->contains("ssh.connectionProfiles.v1"));
    EXPECT_EQ(defaults->integerValue("fontSize"), 12);
    defaults->setInteger("fontSize", 13);
    defaults->setBool("confirm", false);
    defaults.reset();
    EXPECT_EQ(QJsonDocument::fromJson(TestFiles::read(path())).object(),
              (QJsonObject{{"ssh.connectionProfiles.v1", list}, {"fontSize", 13}, {"confirm", false}}));

    UserDefaults replacing(path());
    replacing.setString("ssh.connectionProfiles.v1", "[]");
    EXPECT_EQ(replacing.stringValue("ssh.connectionProfiles.v1"), "[]");
    UserDefaults::waitUntilWritten();
    EXPECT_EQ(UserDefaults(path()).stringValue("ssh.connectionProfiles.v1"), "[]");
}

// What the process's allocator has handed out and not had back: the memory its objects hold,
// whatever it keeps from the system besides.
qint64 bytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// A long text changed again and again (a profile starred, edited or deleted in a long list,
// each change writing the whole list), among other changes, holds no more memory after the
// twentieth write than after the first: nothing keeps the texts it no longer holds.
TEST_F(UserDefaultsTest, ALongTextChangedAgainAndAgainHoldsNoMoreMemory)
{
    constexpr qsizetype length = 2 * 1024 * 1024;
    QString list(length, u'x');
    UserDefaults defaults(path());
    defaults.setString("ssh.connectionProfiles.v1", list);
    defaults.setString("skin", "dusk");
    UserDefaults::waitUntilWritten();
    const qint64 before = bytesInUse();
    for (int change = 0; change < 20; ++change) {
        list[change] = u'*';
        defaults.setString("ssh.connectionProfiles.v1", list);
        defaults.setString("skin", change % 2 ? "dusk" : "dawn");
        UserDefaults::waitUntilWritten();
    }
    const qint64 grown = bytesInUse() - before;
    // One change kept would be the text's length (each write leaving one behind, twenty).
    EXPECT_LT(grown, 3 * length) << grown / 1024 << " KB more after 20 writes of a text of " << length / 1024 << " KB";
    EXPECT_EQ(UserDefaults(path()).stringValue("ssh.connectionProfiles.v1"), list);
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
