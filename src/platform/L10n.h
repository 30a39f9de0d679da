#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

// Localized text: every user-visible text is a key ("notification.command_failed.title")
// looked up in the string table. A missing key yields the key itself.
namespace L10n {

QString string(const QString &key);

// The text of a key written as a literal where it is used: text("sidebar.ssh.title").
QString text(const char *key);

// Looks the key up and uses the text as a printf-style template: %@ and %s take texts,
// %d %i %ld %lld %u %lu take integers, %f %.Nf %g take reals, %% is a percent sign, and
// %1$@ style positions are honoured. Numbers never use the user's locale (2.5 stays 2.5).
QString format(const QString &key, const QVariantList &arguments);

template <typename T>
QVariant argument(T &&value)
{
    using Decayed = std::decay_t<T>;
    if constexpr (std::is_same_v<Decayed, const char *> || std::is_same_v<Decayed, char *>)
        return QString::fromUtf8(value);
    else if constexpr (std::is_integral_v<Decayed> && !std::is_same_v<Decayed, bool>)
        return QVariant::fromValue(static_cast<qlonglong>(value));
    else
        return QVariant::fromValue(std::forward<T>(value));
}

template <typename... Arguments>
QString format(const QString &key, Arguments &&...arguments)
{
    const QVariantList list{argument(std::forward<Arguments>(arguments))...};
    return format(key, list);
}

// Marks a literal as a localization key where it is stored for a later lookup, so the
// string-table check finds it. Returns the key unchanged.
constexpr const char *key(const char *literal) { return literal; }

// Substitutes arguments into a template as `format` does, without a lookup.
QString formatTemplate(const QString &templateText, const QVariantList &arguments);

}  // namespace L10n
