/*
 * Reads fields of JSON objects through the record reader and checks both the values and the way
 * failures are reported. Each read returns whether it succeeded; after a failure the reader names
 * the key and fills the error string if it was given one. Absent and null keys, good values of
 * each kind, and wrong values are covered in turn, the last by a parameterised suite that pairs
 * each JSON text with the read that must refuse it.
 */
#include "platform/JsonRecordReader.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

enum class Tide { low, high };

// Case matters when a choice is read: "high" is a raw value, while "High" is refused in the
// wrong-value rows.
QString rawValue(Tide tide) { return tide == Tide::high ? QStringLiteral("high") : QStringLiteral("low"); }

// An explicit specialisation has to stand in a namespace enclosing the primary template and before
// its first use, so this cannot move into the unnamed namespace below.
template <>
QList<Tide> allCases<Tide>()
{
    return {Tide::low, Tide::high};
}

namespace {

// Text that does not parse, or is not an object, gives an empty object, so a typing mistake in a
// row shows up as missing keys.
QJsonObject record(const char *json) { return QJsonDocument::fromJson(json).object(); }

TEST(JsonRecordReader, MissingOrNullKeysKeepDefaultsResetOptionalsAndFailRequiredReads)
{
    // Here "name" is present but null and the other keys are absent; optional reads must treat
    // both alike.
    const QJsonObject object = record(R"({"name": null})");
    JsonRecordReader read(object);
    QString name = QStringLiteral("default");
    qint64 port = 22;
    Tide tide = Tide::high;
    // The optionals start with values so that the reset can be seen: a missing key empties an
    // optional, but leaves a plain variable such as port at 22.
    std::optional<QString> user = QStringLiteral("stale");
    std::optional<QDateTime> seen = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(read.optionalText(QStringLiteral("name"), name));
    EXPECT_TRUE(read.optionalInteger(QStringLiteral("port"), port));
    EXPECT_TRUE(read.optionalChoice(QStringLiteral("tide"), tide));
    EXPECT_TRUE(read.optionalText(QStringLiteral("user"), user));
    EXPECT_TRUE(read.optionalDate(QStringLiteral("seen"), seen));
    EXPECT_EQ(name, "default");
    EXPECT_EQ(port, 22);
    EXPECT_EQ(tide, Tide::high);
    EXPECT_FALSE(user);
    EXPECT_FALSE(seen);
    EXPECT_EQ(read.failedKey(), "");

    QString error;
    // The same null that the optional read accepted fails a required one, and this reader has an
    // error string to report it in.
    JsonRecordReader required(object, &error);
    EXPECT_FALSE(required.text(QStringLiteral("name"), name));
    EXPECT_EQ(required.failedKey(), "name");
    EXPECT_EQ(error, R"("name" is not present)");
}

TEST(JsonRecordReader, ReadsEachKindFromItsOwnJsonForm)
{
    const QJsonObject object = record(R"({
        "text": "a", "flag": true, "count": -3, "id": "0f8fad5b-d9cb-469f-a165-70867728950e",
        "iso": "2026-03-01T09:30:00.250Z", "whole": "2026-03-01T09:30:00Z", "reference": 0.5,
        "list": ["x", "y"], "map": {"K": "v"}, "tide": "low", "array": [1, "two"]})");
    JsonRecordReader read(object);
    QString text;
    bool flag = false;
    qint64 count = 0;
    QUuid id;
    QDateTime iso, whole;
    std::optional<QDateTime> reference;
    QStringList list;
    QMap<QString, QString> map;
    Tide tide = Tide::high;
    QJsonArray array;
    // The limits are inclusive, since -3 is read with a lower limit of -3. The chain stops at the
    // first failed read, so the key printed is the one that broke it.
    ASSERT_TRUE(read.text(QStringLiteral("text"), text) && read.boolean(QStringLiteral("flag"), flag)
                && read.integer(QStringLiteral("count"), count, -3, 0) && read.uuid(QStringLiteral("id"), id)
                && read.date(QStringLiteral("iso"), iso)
                && read.date(QStringLiteral("whole"), whole, JsonRecordReader::DateForm::wholeSecondIsoText)
                && read.optionalDate(QStringLiteral("reference"), reference,
                                     JsonRecordReader::DateForm::referenceSeconds)
                && read.texts(QStringLiteral("list"), list) && read.optionalTextMap(QStringLiteral("map"), map)
                && read.choice(QStringLiteral("tide"), tide) && read.array(QStringLiteral("array"), array))
        << read.failedKey().toStdString();
    const QDateTime morning(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(flag);
    EXPECT_EQ(count, -3);
    EXPECT_EQ(id, QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
    EXPECT_EQ(iso, morning.addMSecs(250));
    EXPECT_EQ(whole, morning);
    // Reference seconds count from the start of 2001 in UTC, so 0.5 is 500 milliseconds after that
    // midnight.
    EXPECT_EQ(reference, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(500));
    EXPECT_EQ(list, QStringList({"x", "y"}));
    EXPECT_EQ(map.value("K"), "v");
    EXPECT_EQ(tide, Tide::low);
    EXPECT_EQ(array.size(), 2);
}

struct WrongCase {
    const char *name;
    const char *json;
    // Holds the row's generic lambda, whose auto parameter becomes JsonRecordReader when it is
    // stored here.
    std::function<bool(JsonRecordReader &)> read;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const WrongCase &row, std::ostream *out) { *out << row.name; }

class WrongValues : public ::testing::TestWithParam<WrongCase>
{
};

TEST_P(WrongValues, MakeTheRecordUnreadableUnderTheirKey)
{
    QString error;
    JsonRecordReader read(record(GetParam().json), &error);
    EXPECT_FALSE(GetParam().read(read));
    EXPECT_EQ(read.failedKey(), "k");
    // The rest of the message depends on the kind of value expected, so only the shared beginning
    // is compared.
    EXPECT_TRUE(error.startsWith(R"("k" is not )")) << error.toStdString();
}

using Form = JsonRecordReader::DateForm;

// Each row reads key "k" into a throw-away value `v` of the read's kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongValues,
    ::testing::Values(
        WrongCase{"TextFromNumber", R"({"k": 1})", [](auto &r) { QString v; return r.optionalText("k", v); }},
        WrongCase{"BooleanFromNumber", R"({"k": 1})", [](auto &r) { bool v; return r.optionalBoolean("k", v); }},
        WrongCase{"IntegerFromFraction", R"({"k": 22.5})", [](auto &r) { qint64 v; return r.integer("k", v); }},
        WrongCase{"IntegerFromText", R"({"k": "22"})", [](auto &r) { qint64 v; return r.optionalInteger("k", v); }},
        WrongCase{"IntegerBeyond64Bits", R"({"k": 1e19})", [](auto &r) { qint64 v; return r.integer("k", v); }},
        WrongCase{"IntegerOutOfRange", R"({"k": 70000})",
                  [](auto &r) { std::optional<qint64> v; return r.optionalInteger("k", v, 0, 65535); }},
        WrongCase{"UuidWithBraces", R"({"k": "{0f8fad5b-d9cb-469f-a165-70867728950e}"})",
                  [](auto &r) { QUuid v; return r.optionalUuid("k", v); }},
        WrongCase{"DateWithoutZone", R"({"k": "2026-03-01T09:30:00"})",
                  [](auto &r) { QDateTime v; return r.date("k", v); }},
        WrongCase{"WholeSecondDateWithFraction", R"({"k": "2026-03-01T09:30:00.5Z"})",
                  [](auto &r) { QDateTime v; return r.date("k", v, Form::wholeSecondIsoText); }},
        WrongCase{"ReferenceDateFromText", R"({"k": "0"})",
                  [](auto &r) { QDateTime v; return r.date("k", v, Form::referenceSeconds); }},
        WrongCase{"TextsWithANumber", R"({"k": ["a", 1]})",
                  [](auto &r) { QStringList v; return r.optionalTexts("k", v); }},
        WrongCase{"TextMapWithANumber", R"({"k": {"a": 1}})",
                  [](auto &r) { QMap<QString, QString> v; return r.optionalTextMap("k", v); }},
        WrongCase{"UnknownRawValue", R"({"k": "High"})", [](auto &r) { Tide v; return r.optionalChoice("k", v); }},
        WrongCase{"FirstFailureIsKept", R"({"k": 1, "other": 1})", [](auto &r) {
                      // Both reads fail and the first result is dropped. The failed key must still
                      // be "k" afterwards, not "other".
                      QString v;
                      r.optionalText("k", v);
                      return r.optionalText("other", v);
                  }}));

}  // namespace
