/*
 * Checks how used tunnel configurations are kept as presets in the user defaults: merged when
 * repeated, sorted, cut to twelve and read back from damaged data. The tests either record through
 * the store or write JSON straight under its key, which sets up states that recording alone would
 * not produce. Times are passed in as seconds, so the order of presets doesn't depend on the
 * clock.
 */
#include "tunnel/SessionTunnelPresetStore.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

class SessionTunnelPresetStoreTest : public ::testing::Test
{
protected:
    QList<SessionTunnelPreset> record(const SessionTunnelConfiguration &configuration, qint64 seconds)
    {
        return SessionTunnelPresetStore::record(configuration, defaults, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
    }
    // The raw JSON under the store's key, for checks that must not pass through load and its
    // sorting.
    QJsonValue stored() const { return defaults.value(QString::fromLatin1(SessionTunnelPresetStore::defaultsKey)); }

    // Must stay declared before defaults, whose initializer asks it for the path; members are
    // built in order of declaration.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    const SessionTunnelConfiguration mysql{"MySQL", "127.0.0.1", 3306, 13306};
};

TEST_F(SessionTunnelPresetStoreTest, RecordsNewAndRepeatedUsesMostRecentFirst)
{
    QList<SessionTunnelPreset> presets = record(mysql, 1000);
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.first().useCount, 1);
    EXPECT_EQ(presets.first().lastUsedAt, QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    const QUuid id = presets.first().id;
    // Blanks around the name and the host are the same configuration once validated.
    presets = record({" MySQL ", " 127.0.0.1\n", 3306, 13306}, 2000);
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.first().id, id);
    EXPECT_EQ(presets.first().useCount, 2);
    // A different name alone makes a new preset. Its time, 1500, lies before the 2000 of the first
    // one, so it comes second although it was recorded last.
    presets = record({"Other name", "127.0.0.1", 3306, 13306}, 1500);
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets.first().id, id);
    EXPECT_EQ(SessionTunnelPresetStore::load(defaults), presets);
    // Stored as an array of seven-key objects, dates in whole seconds.
    const QJsonObject first = stored().toArray().first().toObject();
    EXPECT_EQ(first.keys().size(), 7);
    // 2000 seconds are 33 minutes and 20 seconds after the epoch.
    EXPECT_EQ(first.value("lastUsedAt").toString(), "1970-01-01T00:33:20Z");
    // QUuid writes lower-case digits, so the stored form needs the explicit upper case.
    EXPECT_EQ(first.value("id").toString(), id.toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(SessionTunnelPresetStoreTest, InvalidConfigurationsAreNeverRecorded)
{
    record(mysql, 1000);
    const QJsonValue before = stored();
    // In turn: a host that is empty once trimmed, a target port of 0, and a local port one above
    // the highest, 65535.
    for (const SessionTunnelConfiguration &bad : {SessionTunnelConfiguration{"x", " ", 1, 1},
                                                  SessionTunnelConfiguration{"x", "db", 0, 1},
                                                  SessionTunnelConfiguration{"x", "db", 1, 65536}}) {
        // The list already stored comes back, here the one preset recorded above.
        EXPECT_EQ(record(bad, 5000).size(), 1);
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(SessionTunnelPresetStoreTest, KeepsTwelveAndBreaksTiesByUseThenOrder)
{
    // Thirteen uses at 100 to 112 seconds: "12" is the newest and comes first, "0" is the oldest
    // and drops out, which leaves "1" last.
    for (int i = 0; i < 13; ++i)
        record({QString::number(i), "db", 1000 + i, 2000 + i}, 100 + i);
    QList<SessionTunnelPreset> presets = SessionTunnelPresetStore::load(defaults);
    ASSERT_EQ(presets.size(), 12);
    EXPECT_EQ(presets.first().name, "12");
    EXPECT_EQ(presets.last().name, "1");

    // Equal dates: the more used first; equal counts keep their stored order.
    QJsonArray array;
    // With one date for all three, b leads with 3 uses, and a stays before c because both have 1.
    for (const auto &[name, count] : {std::pair{"a", 1}, std::pair{"b", 3}, std::pair{"c", 1}}) {
        SessionTunnelPreset preset{QUuid::createUuid(), name, "db", 1, 2, QDateTime::fromSecsSinceEpoch(50, Qt::UTC), count};
        array.append(preset.jsonObject());
    }
    defaults.setValue(QString::fromLatin1(SessionTunnelPresetStore::defaultsKey), array);
    presets = SessionTunnelPresetStore::load(defaults);
    ASSERT_EQ(presets.size(), 3);
    EXPECT_EQ(presets.at(0).name, "b");
    EXPECT_EQ(presets.at(1).name, "a");
    EXPECT_EQ(presets.at(2).name, "c");
}

TEST_F(SessionTunnelPresetStoreTest, ReadsWhatItCanAndKeepsTheRestAsideBeforeWriting)
{
    const QString key = QString::fromLatin1(SessionTunnelPresetStore::defaultsKey);
    // A list written by something else, longer than twelve, loads whole.
    QJsonArray long_;
    for (int i = 0; i < 20; ++i)
        long_.append(SessionTunnelPreset{QUuid::createUuid(), QString::number(i), "db", 1, 2,
                                         QDateTime::fromSecsSinceEpoch(i, Qt::UTC), 1}
                         .jsonObject());
    // Written past the store, since the limit of twelve applies when recording and not when
    // loading.
    defaults.setValue(key, long_);
    EXPECT_EQ(SessionTunnelPresetStore::load(defaults).size(), 20);
    // The new use makes 21 presets, and writing them cuts the list to the twelve most recent.
    EXPECT_EQ(record(mysql, 1000).size(), 12);

    // One preset without its count: the others still load; the first recording keeps the
    // stored value aside before it replaces it.
    QJsonArray damaged = stored().toArray();
    QJsonObject broken = damaged.at(3).toObject();
    // Index 3 is not the mysql preset, which is the newest and so first; recording it again below
    // is a repeated use.
    broken.remove("useCount");
    damaged[3] = broken;
    defaults.setValue(key, damaged);
    EXPECT_EQ(SessionTunnelPresetStore::load(defaults).size(), 11);
    record(mysql, 2000);
    QStringList backups;
    // Backups are found by prefix because the end of their key isn't fixed.
    for (const QString &stored : defaults.values().keys())
        if (stored.startsWith(key + ".unreadable-"))
            backups << stored;
    // Exactly one also shows that the recording over the twenty readable presets made no backup.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(defaults.value(backups.first()), QJsonValue(damaged));

    // A text instead of an array reads as no presets.
    defaults.setValue(key, QString::fromUtf8(QJsonDocument(damaged).toJson()));
    EXPECT_TRUE(SessionTunnelPresetStore::load(defaults).isEmpty());
}

}  // namespace
