// Keys typed on a real X server (Xvfb, keys from xdotool) reach a program that asked the kitty
// keyboard protocol for every key with alternate keys: the modifier keys as keys, and the
// shifted and US keys read from the server's keymap for the layout active at the time, also
// after the keymap is replaced.
#include "ViewTestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace terminal;

namespace {

void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Escapes spelt out, so a difference reads as the program would print it.
std::string spelt(QByteArray bytes)
{
    return bytes.replace('\x1b', "\\e").toStdString();
}

struct TypedCase {
    const char *keys;  // xdotool's words, typed in order
    QByteArray expected;
};

TEST(TerminalViewX11Keys, TheServersKeymapGivesShiftedAndUsKeysInEachLayout)
{
    // Two layouts, Scroll Lock switches between them; set before the view first reads the keymap.
    run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,ru"), QStringLiteral("-option"),
                                      QStringLiteral("grp:sclk_toggle")});
    ViewFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
    // Disambiguate, event types, alternate keys, every key as an escape.
    f.feed("\x1b[>15u");

    const std::vector<TypedCase> usLayout = {
        {"keydown Shift_L key a keyup Shift_L", "\x1b[57441;2u\x1b[97:65;2u\x1b[97:65;2:3u\x1b[57441;1:3u"},
        {"keydown Shift_L key 4 keyup Shift_L", "\x1b[57441;2u\x1b[52:36;2u\x1b[52:36;2:3u\x1b[57441;1:3u"},
        // xdotool holds Left Control as well when asked for Right Control: Left Control's release
        // keeps Ctrl set while the right one is still down.
        {"keydown Control_R keydown c keyup c keyup Control_R",
         "\x1b[57442;5u\x1b[57448;5u\x1b[99;5u\x1b[99;5:3u\x1b[57442;5:3u\x1b[57448;1:3u"},
    };
    // The Russian layout: the shifted 3 is "№", and every letter carries its US key.
    const std::vector<TypedCase> russianLayout = {
        // xdotool types "№" (Shift with the US "3" key) with a Shift of its own, which it lets
        // go before the key: the key's release has no Shift and so no shifted key.
        {"key numerosign", "\x1b[57441;2u\x1b[51:8470;2u\x1b[57441;1:3u\x1b[51;1:3u"},
        {"key Cyrillic_es", "\x1b[1089::99u\x1b[1089::99;1:3u"},
        {"keydown Control_L key Cyrillic_es keyup Control_L", "\x1b[57442;5u\x1b[1089::99;5u\x1b[1089::99;5:3u\x1b[57442;1:3u"},
    };
    const auto type = [&](const TypedCase &c) {
        f.delegate.sent.clear();
        run(QStringLiteral("xdotool"), QString::fromLatin1(c.keys).split(QLatin1Char(' ')));
        waitUntil([&] { return f.delegate.allSent().size() >= c.expected.size(); });
        EXPECT_EQ(spelt(f.delegate.allSent()), spelt(c.expected)) << c.keys;
    };
    for (const TypedCase &c : usLayout)
        type(c);
    // Scroll Lock switches to the Russian layout; the key after it (the US "a" key, which is
    // Cyrillic EF there) shows the switch has happened.
    f.delegate.sent.clear();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Scroll_Lock"), QStringLiteral("Cyrillic_ef")});
    ASSERT_TRUE(waitUntil([&] { return f.delegate.allSent().endsWith("\x1b[1092::97;1:3u"); }));
    for (const TypedCase &c : russianLayout)
        type(c);

    // A new keymap while the terminal runs (a desktop applying its keyboard settings): German.
    run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("de")});
    type({"key section", "\x1b[57441;2u\x1b[51:167;2u\x1b[57441;1:3u\x1b[51;1:3u"});
}

}  // namespace
