/*
 * Checks text lookup and formatting, and the English string table they draw on. Formatting is
 * tested on literal templates first, then through table keys whose form depends on a count. The
 * table tests read the JSON and the sources from the source tree at run time, so a malformed entry
 * or a key used without a text fails here without any change to the tests.
 */
#include "platform/L10n.h"
#include "preferences/AppVersion.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace {

TEST(L10n, AMissingKeyYieldsTheKeyAndIgnoresArguments)
{
    EXPECT_EQ(L10n::string("settings.shortcuts.unassigned.absent"), "settings.shortcuts.unassigned.absent");
    EXPECT_EQ(L10n::format("no.such.key", 3, "x"), "no.such.key");
}

struct TemplateCase {
    const char *text;
    QVariantList arguments;
    const char *expected;
};

void PrintTo(const TemplateCase &row, std::ostream *out) { *out << '"' << row.text << '"'; }

class L10nTemplate : public ::testing::TestWithParam<TemplateCase>
{
};

TEST_P(L10nTemplate, SubstitutesLikePrintfWithoutALocale)
{
    const TemplateCase &row = GetParam();
    EXPECT_EQ(L10n::formatTemplate(QString::fromUtf8(row.text), row.arguments), QString::fromUtf8(row.expected));
}

// "%.0f%%" with 99.6 rounds to "100%". Numbered conversions pick arguments by position, so "%2$@"
// takes "b". A missing argument becomes empty text rather than an error, a lone % at the end
// stays, and an unknown conversion such as %y is copied as it stands even though an argument is
// there.
INSTANTIATE_TEST_SUITE_P(
    Conversions, L10nTemplate,
    ::testing::Values(
        TemplateCase{"Opened %@", {QStringLiteral("prod-db")}, "Opened prod-db"},
        TemplateCase{"%d of %ld", {3, qlonglong(12)}, "3 of 12"},
        TemplateCase{"%.1f s", {2.5}, "2.5 s"},
        TemplateCase{"%.0f%%", {99.6}, "100%"},
        TemplateCase{"%f", {0.5}, "0.500000"},
        TemplateCase{"%2$@ then %1$@", {QStringLiteral("a"), QStringLiteral("b")}, "b then a"},
        TemplateCase{"%@ and %@", {QStringLiteral("only")}, "only and "},
        TemplateCase{"ends with %", {}, "ends with %"},
        TemplateCase{"unknown %y kept", {1}, "unknown %y kept"},
        TemplateCase{"exit %d", {-130}, "exit -130"},
        TemplateCase{"ünï %@ ✓", {QStringLiteral("çà")}, "ünï çà ✓"}));

TEST(L10n, FormattingIgnoresTheUserLocale)
{
    // The default constructor takes the present default locale, so this has to come before the
    // change.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German would write "2,5" and "1.234.567". These checks do not end the test on failure, so
    // the locale is still restored for the tests that follow.
    EXPECT_EQ(L10n::formatTemplate("%.1f", {2.5}), "2.5");
    EXPECT_EQ(L10n::formatTemplate("%d", {1234567}), "1234567");
    QLocale::setDefault(previous);
}

TEST(AppVersion, DisplayIsVFollowedByTheVersion)
{
    EXPECT_EQ(QString::fromLatin1(AppVersion::display), QStringLiteral("v") + QString::fromLatin1(AppVersion::current));
    // The exact text is pinned, so a version change needs a change here too.
    EXPECT_STREQ(AppVersion::current, "1.243.0-rc6");
}

QJsonObject stringTable()
{
    QFile file(TestEnvironment::sourcePath("resources/l10n/en.json"));
    // ASSERT macros need a void function, so a failure is only recorded and an empty object is
    // returned.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// The conversions of a template, in order ("%d", "%@", "%2$ld" ...).
QStringList conversions(const QString &text)
{
    // An optional position, an optional precision, length letters and the conversion letter:
    // "%2$ld" has position 2, no precision, length "l" and letter "d".
    static const QRegularExpression conversion(QStringLiteral("%(?:\\d+\\$)?(?:\\.\\d+)?[lhqz]*[@sdiufg]"));
    QStringList found;
    for (const QRegularExpressionMatch &match : conversion.globalMatch(text))
        found.append(match.captured());
    return found;
}

TEST(StringTable, HoldsOnlyNonEmptyTextsUnderDottedKeys)
{
    const QJsonObject table = stringTable();
    // The first part is lower case, while later parts may hold capitals because keys are built
    // with raw values such as "defaultTerminal". At least one dot is required.
    const QRegularExpression keyShape(QStringLiteral("^[a-z0-9_]+(\\.[a-zA-Z0-9_\\-]+)+$"));
    for (auto it = table.begin(); it != table.end(); ++it) {
        EXPECT_TRUE(keyShape.match(it.key()).hasMatch()) << it.key().toStdString();
        if (it.value().isObject()) {
            // A text with a count: its form for one and its form for other numbers, which take
            // the same arguments in the same order.
            const QJsonObject forms = it.value().toObject();
            // QJsonObject returns its keys sorted, so the order in the file does not matter; a
            // missing form or a third one fails.
            EXPECT_EQ(forms.keys(), (QStringList{"one", "other"})) << it.key().toStdString();
            const QString one = forms.value("one").toString();
            const QString other = forms.value("other").toString();
            EXPECT_FALSE(one.isEmpty() || other.isEmpty()) << it.key().toStdString();
            const QStringList otherConversions = conversions(other);
            EXPECT_EQ(conversions(one), otherConversions) << it.key().toStdString();
            // The form is chosen by a number, so at least one conversion has to be an integer.
            EXPECT_TRUE(std::any_of(otherConversions.cbegin(), otherConversions.cend(),
                                    [](const QString &c) { return c.back() == 'd' || c.back() == 'i' || c.back() == 'u'; }))
                << it.key().toStdString() << " has no count";
            continue;
        }
        EXPECT_TRUE(it.value().isString() && !it.value().toString().isEmpty()) << it.key().toStdString();
    }
}

// Counts read "1 match" and "2 matches": a text with a count takes its form by the count.
TEST(L10n, ACountOfOneTakesTheSingularForm)
{
    // A text argument before the count is passed over: {"ops@db", 1} gives "1 jump host". With {1,
    // 4} the 1 picks the form, so it reads "1 step" despite the 4. Zero takes the other form, "0
    // matches".
    const struct {
        const char *key;
        QVariantList arguments;
        const char *expected;
    } cases[] = {
        {"command_inspector.history_matches", {1}, "1 match"},
        {"command_inspector.history_matches", {2}, "2 matches"},
        {"command_inspector.history_matches", {0}, "0 matches"},
        {"ssh.import.success", {1}, "Imported 1 profile from the OpenSSH configuration."},
        {"ssh.import.success", {3}, "Imported 3 profiles from the OpenSSH configuration."},
        {"ssh.tab.subtitle_with_jumps", {QStringLiteral("ops@db"), 1}, "ops@db via 1 jump host"},
        {"ssh.recent.summary", {QStringLiteral("today"), qlonglong(1)}, "Last connected today · 1 connection"},
        {"safety.multiline.message", {qlonglong(1)}, "The text you are pasting holds 1 line."},
        {"settings.scrollback_lines.value", {qlonglong(1)}, "1 line"},
        {"shortcut.tooltip", {1, 4}, "1 step, 4 s"},
        {"learned_command.learned_count", {1}, "Learned 1 time"},
        {"tools.response.shortcuts_listed", {qlonglong(1)}, "1 shortcut listed."},
        {"safety.sensitive_output.redacted", {1},
         "Output of 1 listed command holds secrets; they are masked in cards, copies and exports."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(L10n::format(QString::fromLatin1(c.key), c.arguments), QString::fromUtf8(c.expected)) << c.key;
    EXPECT_EQ(L10n::string("command_inspector.history_matches"), "%d matches") << "without a count, the other form";
}

// Every key the code names as a literal must have an English text.
TEST(StringTable, HasATextForEveryKeyTheCodeUses)
{
    const QJsonObject table = stringTable();
    // The raw string needs the delimiter "re" because the pattern itself holds a quote after a
    // parenthesis. It finds a literal key, bare or in QStringLiteral, also on the line after the
    // parenthesis. For a key joined from parts inside the call, only the first literal is captured
    // and looked up on its own.
    const QRegularExpression use(
        QStringLiteral(R"re(L10n::(?:string|text|format|key)\(\s*(?:QStringLiteral\(\s*)?"([^"]+)")re"));
    QStringList missing;
    QDirIterator files(TestEnvironment::sourcePath("src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : use.globalMatch(text)) {
            // Collected rather than asserted, so one run names every missing key with its file.
            if (!table.contains(match.captured(1)))
                missing << match.captured(1) + QStringLiteral(" (") + files.fileName() + QStringLiteral(")");
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
