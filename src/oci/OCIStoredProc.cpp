#include "oci/OCIStoredProc.h"

TOCIStoredProc::TOCIStoredProc(QObject* owner) : TOCIDataSet(owner)
{
    SetParamCheck(false);
    SetMacroCheck(false);
}

void TOCIStoredProc::SetStoredProcName(const QString& name)
{
    procName_ = name;
    Unprepare();
}

void TOCIStoredProc::SetDeclaredType(const QString& paramName, const QString& dataType)
{
    const QString key = paramName.toUpper();
    if (dataType.trimmed().isEmpty())
        declaredTypes_.remove(key);
    else
        declaredTypes_.insert(key, dataType.trimmed().toUpper());
    Unprepare();
}

QString TOCIStoredProc::DeclaredType(const QString& paramName) const
{
    return declaredTypes_.value(paramName.toUpper());
}

void TOCIStoredProc::ClearDeclaredTypes()
{
    declaredTypes_.clear();
    Unprepare();
}

QString TOCIStoredProc::VariableType(const QString& dataType)
{
    const QString t = dataType.trimmed().toUpper();
    if (t == QLatin1String("NUMBER") || t == QLatin1String("FLOAT") || t == QLatin1String("INTEGER") ||
        t == QLatin1String("BINARY_INTEGER") || t == QLatin1String("PLS_INTEGER"))
        return QStringLiteral("NUMBER");
    if (t == QLatin1String("DATE")) return QStringLiteral("DATE");
    if (t == QLatin1String("RAW")) return QStringLiteral("RAW(32767)");
    // VARCHAR2, CHAR (a CHAR local would pad the value to its full length; overloads cannot
    // differ by CHAR against VARCHAR2) and whatever has no plain local form travel as text
    return QStringLiteral("VARCHAR2(32767)");
}

void TOCIStoredProc::PrepareProc()
{
    if (procName_.trimmed().isEmpty()) Fail(QStringLiteral("ストアド・プロシージャ名がありません。"));
    const bool typed = !declaredTypes_.isEmpty();
    QStringList args, declarations, inputs, outputs;
    QString result;
    for (int i = 0; i < Params().Count(); ++i) {
        TOCIParam* p = Params().Items(i);
        const QString bind = QLatin1Char(':') + p->Name;
        if (!typed) {
            if (p->ParamType == ptResult)
                result = bind + QStringLiteral(" := ");
            else
                args << QStringLiteral("%1 => %2").arg(p->Name, bind);
            continue;
        }
        const QString var = QStringLiteral("v_%1").arg(i + 1);
        const QString type = VariableType(DeclaredType(p->Name));
        declarations << QStringLiteral("  %1 %2;").arg(var, type);
        // A date goes through TO_DATE / TO_CHAR without a format: the same conversion as the
        // implicit one, by the session's NLS_DATE_FORMAT, but spelt out.
        const bool date = type == QLatin1String("DATE");
        if (p->ParamType == ptInput || p->ParamType == ptInputOutput || p->ParamType == ptUnknown)
            inputs << QStringLiteral("  %1 := %2;")
                          .arg(var, date ? QStringLiteral("TO_DATE(%1)").arg(bind) : bind);
        if (p->ParamType == ptResult)
            result = var + QStringLiteral(" := ");
        else
            args << QStringLiteral("%1 => %2").arg(p->Name, var);
        if (p->ParamType == ptOutput || p->ParamType == ptInputOutput || p->ParamType == ptResult)
            outputs << QStringLiteral("  %1 := %2;")
                           .arg(bind, date ? QStringLiteral("TO_CHAR(%1)").arg(var) : var);
    }
    // The parameter list must survive the new text, so scanning stays off.
    SQL.BeginUpdate();
    SQL.Clear();
    if (typed && !declarations.isEmpty()) {
        SQL.Add(QStringLiteral("DECLARE"));
        for (const QString& line : declarations)
            SQL.Add(line);
    }
    SQL.Add(QStringLiteral("BEGIN"));
    for (const QString& line : inputs)
        SQL.Add(line);
    SQL.Add(QStringLiteral("  %1%2%3;")
                .arg(result, procName_,
                     args.isEmpty() ? QString() : QStringLiteral("(%1)").arg(args.join(", "))));
    for (const QString& line : outputs)
        SQL.Add(line);
    SQL.Add(QStringLiteral("END;"));
    SQL.EndUpdate();
}

void TOCIStoredProc::ExecProc()
{
    PrepareProc();
    ExecSQL();
}
