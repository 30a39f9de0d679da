#include "ssh/ShellQuoting.h"

namespace {

bool isShellSafe(QChar character)
{
    const char16_t unit = character.unicode();
    if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9'))
        return true;
    switch (unit) {
    case u'%': case u'+': case u',': case u'-': case u'.': case u'/':
    case u':': case u'=': case u'@': case u'_': case u'~':
        return true;
    default:
        return false;
    }
}

}  // namespace

bool requiresShellQuoting(const QString &text)
{
    for (const QChar character : text) {
        if (!isShellSafe(character))
            return true;
    }
    return false;
}

QString singleQuotedShellWord(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}
