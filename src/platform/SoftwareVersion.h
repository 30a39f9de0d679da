#pragma once

#include <QList>
#include <QString>

#include <compare>
#include <optional>

// A release's version as people write it: dotted numbers, optionally a leading "v", a
// pre-release tag after "-" ("1.243.0-rc6") and build data after "+" (ignored). Versions
// order by their numbers (missing ones count as 0), then a release after its pre-releases,
// then pre-release tags piece by piece: numbers by value, words alphabetically, a number
// before a word, a shorter tag before a longer one that starts the same ("rc" < "rc1").
class SoftwareVersion
{
public:
    // Nothing for a text that does not start with a number (after an optional "v").
    static std::optional<SoftwareVersion> parse(const QString &text);

    QString text() const { return m_text; }

    std::strong_ordering operator<=>(const SoftwareVersion &other) const;
    bool operator==(const SoftwareVersion &other) const { return (*this <=> other) == 0; }

private:
    struct Piece {
        bool isNumber = false;
        quint64 number = 0;
        QString word;
        std::strong_ordering operator<=>(const Piece &other) const;
    };

    QString m_text;
    QList<quint64> m_numbers;
    QList<Piece> m_preRelease;
};
