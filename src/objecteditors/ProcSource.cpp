#include "ProcSource.h"

#include "core/ObjectTypes.h"

namespace zelvar::objecteditors {

QString NewSourceBody(int typeCode)
{
    switch (typeCode) {
    case 6:
        return QStringLiteral("IS\r\nBEGIN\r\n  NULL;\r\nEND;");
    case 7:
        return QStringLiteral("RETURN -- 戻り値のデータ型\r\nIS\r\nBEGIN\r\n  NULL;\r\nEND;");
    case 8:
    case 9:
        return QStringLiteral("IS\r\nEND;");
    case 10:
        return QStringLiteral(
            "-- オブジェクト型の場合\r\nAS OBJECT (\r\n  属性名 データ型,\r\n"
            "  PROCEDURE 名前(引数...),\r\n  FUNCTION 名前(引数...) RETURN データ型\r\n)\r\n"
            "-- テーブル型の場合\r\nAS TABLE OF データ型\r\n-- 配列型の場合\r\n"
            "AS VARRAY( 最大要素数 ) OF データ型");
    case 11:
        return QStringLiteral("END;");
    case 12:
        return QStringLiteral("{BEFORE|AFTER|INSTEAD OF}\r\n{INSERT|DELETE|UPDATE [OF columns]} または\r\n"
                              "{INSERT OR UPDATE OR DELETE} ･･･\r\nON event_tablename\r\n"
                              "[REFERENCING OLD AS old_alias NEW AS new_alias PARENT AS parent_alias]\r\n"
                              "[FOR EACH ROW]\r\n[WHEN (condition)]\r\n[DECLARE]\r\nBEGIN\r\n"
                              "  statements ...\r\nEND;");
    default:
        return QString();
    }
}

QString NewSourceText(int typeCode, const QString& owner, const QString& name)
{
    return QStringLiteral("CREATE %1").arg(ObjectTypeName(typeCode)) + QLatin1Char(' ') + owner +
           QLatin1Char('.') + name + QStringLiteral("\r\n") + NewSourceBody(typeCode);
}

QString RenameSource(const QString& text, const QString& oldOwner, const QString& oldName,
                     const QString& newOwner, const QString& newName)
{
    QString result = text;
    // Without an old owner there is no qualified name to look for (".P1" would catch
    // the dot of another owner's name).
    if (!oldOwner.isEmpty())
        result.replace(oldOwner + QLatin1Char('.') + oldName, newOwner + QLatin1Char('.') + newName,
                       Qt::CaseSensitive);
    if (!oldName.isEmpty()) result.replace(oldName, newName, Qt::CaseSensitive);
    return result;
}

int SourceHelpContext(int typeCode)
{
    return typeCode >= 6 && typeCode <= 11 ? 34 : 0;
}

} // namespace zelvar::objecteditors
