#include "automation/TerminalToolInput.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalToolInput, KeyNamesGiveTheirBytes)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> bytes;
    };
    const QList<Case> cases{
        {"enter", QByteArray("\r")},     {"Return", QByteArray("\r")},      {"lf", QByteArray("\n")},
        {"newline", QByteArray("\n")},   {"tab", QByteArray("\t")},         {"ESC", QByteArray("\x1b")},
        {"backspace", QByteArray("\x7f")}, {"delete", QByteArray("\x7f")},  {"Ctrl_C", QByteArray("\x03")},
        {" CTRL-C ", QByteArray("\x03")}, {"control_c", QByteArray("\x03")}, {"c-c", QByteArray("\x03")},
        {"Ctrl_D", QByteArray("\x04")},  {"ctl-z", QByteArray("\x1a")},     {"control-l", QByteArray("\x0c")},
        {"up", QByteArray("\x1b[A")},    {"down", QByteArray("\x1b[B")},    {"right", QByteArray("\x1b[C")},
        {"left", QByteArray("\x1b[D")},  {"F5", std::nullopt},              {"ctrl c", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalToolInput::bytes(QString::fromUtf8(c.name)), c.bytes) << c.name;
}

TEST(TerminalToolInput, BytesComeBeforeTheKeyAndTheKeyBeforeTheText)
{
    struct Case {
        std::optional<QString> text;
        std::optional<QString> key;
        std::optional<QByteArray> bytes;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases{
        {QStringLiteral("ls"), QStringLiteral("enter"), QByteArray("\x01\x02"), QByteArray("\x01\x02")},
        {QStringLiteral("ls"), QStringLiteral("enter"), QByteArray(), QByteArray("\r")},
        {QStringLiteral("ls"), std::nullopt, QByteArray(), QByteArray("ls")},
        // An unknown key gives nothing, even beside a text.
        {QStringLiteral("ls"), QStringLiteral("F5"), std::nullopt, std::nullopt},
        {QStringLiteral("ls"), QString(), std::nullopt, QByteArray("ls")},
        // An empty text is zero bytes, still something to send.
        {QString(), std::nullopt, std::nullopt, QByteArray()},
        {QStringLiteral("héllo"), std::nullopt, std::nullopt, QByteArray("h\xc3\xa9llo")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, QByteArray(), std::nullopt},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        EXPECT_EQ(TerminalToolInput::payload(c.text, c.key, c.bytes), c.expected) << "case " << i;
    }
}

}  // namespace
