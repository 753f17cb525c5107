#include "sqleditor/TextConversions.h"

namespace zelvar::sqleditor {

using zelvar::components::MapSymbolTokens;
using zelvar::components::ReplaceWhole;

namespace {

// ":" is not special here, so that ":NAME" stays one token on the way back.
const QString kPlaceholderSpecials = QStringLiteral("=(.)");

bool isPlaceholder(const QString& token)
{
    return token.size() >= 3 && token.front() == QLatin1Char('?') && token.back() == QLatin1Char('?');
}

} // namespace

QString ConvertPlaceholders(const QString& Text, QList<TBindVarInfo>* Found)
{
    if (!Text.contains(QLatin1Char('?'))) return Text;
    return MapSymbolTokens(Text, kPlaceholderSpecials, [Found](const QString& token) {
        if (!isPlaceholder(token)) return token;
        const QString bind = QLatin1Char(':') + token.mid(1, token.size() - 2);
        if (Found) {
            bool known = false;
            for (const TBindVarInfo& i : std::as_const(*Found))
                known = known || i.Placeholder == token;
            if (!known) Found->append({token, bind});
        }
        return bind;
    });
}

QString RestorePlaceholders(const QString& Text, const QList<TBindVarInfo>& Found)
{
    if (Found.isEmpty()) return Text;
    return MapSymbolTokens(Text, kPlaceholderSpecials, [&Found](const QString& token) {
        for (const TBindVarInfo& i : Found)
            if (i.BindName == token) return i.Placeholder;
        return token;
    });
}

QString RestoreSubstitutionValues(const QString& Text, const TBeforeBindList& Values)
{
    QString out = Text;
    for (const TBeforeBindInfo& v : Values) {
        const bool substitution =
            v.Name.size() >= 2 && v.Name.front() == QLatin1Char('$') && v.Name.back() == QLatin1Char('$');
        if (substitution && !v.Value.isEmpty()) out = ReplaceWhole(out, v.Value, v.Name);
    }
    return out;
}

} // namespace zelvar::sqleditor
