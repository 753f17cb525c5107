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

void TOCIStoredProc::PrepareProc()
{
    if (procName_.trimmed().isEmpty()) Fail(QStringLiteral("ストアド・プロシージャ名がありません。"));
    QStringList args;
    QString result;
    for (int i = 0; i < Params().Count(); ++i) {
        TOCIParam* p = Params().Items(i);
        if (p->ParamType == ptResult)
            result = QLatin1Char(':') + p->Name + QStringLiteral(" := ");
        else
            args << QStringLiteral("%1 => :%1").arg(p->Name);
    }
    // The parameter list must survive the new text, so scanning stays off.
    SQL.BeginUpdate();
    SQL.Clear();
    SQL.Add(QStringLiteral("BEGIN"));
    SQL.Add(QStringLiteral("  %1%2%3;")
                .arg(result, procName_,
                     args.isEmpty() ? QString() : QStringLiteral("(%1)").arg(args.join(", "))));
    SQL.Add(QStringLiteral("END;"));
    SQL.EndUpdate();
}

void TOCIStoredProc::ExecProc()
{
    PrepareProc();
    ExecSQL();
}
