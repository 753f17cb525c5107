/*
 * Chooses the DDL generator for an object by its image code and returns the lines it wrote. The
 * shorter call takes its choices from the current settings and passes them to the longer one. The
 * script starts empty there, so a code without a case yields an empty list.
 */
#include "core/ObjectScripts.h"

#include "core/IndexDdl.h"
#include "core/ObjectDefinitions.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/TableDdl.h"
#include "core/ViewDdl.h"

TObjectScriptOptions TObjectScriptOptions::FromSettings(bool sourceHeader)
{
    TObjectScriptOptions o;
    o.Indexes = OptAddIndex;
    o.Grants = OptAddGrant;
    o.ViewColumns = OptAddColumn;
    o.Force = OptAddForce;
    o.SourceHeader = sourceHeader;
    return o;
}

QStringList GetObjectScript(const QString& Owner, const QString& Name, int Image)
{
    // The header lines are asked for here, although the options leave them out by default.
    return GetObjectScript(Owner, Name, Image, TObjectScriptOptions::FromSettings(true));
}

QStringList GetObjectScript(const QString& Owner, const QString& Name, int Image, const TObjectScriptOptions& o)
{
    QStringList script;
    switch (Image) {
    case 0:
        GetTableDdl(Owner, Name, false, o.Indexes, o.Grants, script);
        break;
    case 1:
        GetIndexDdl(Owner, Name, script);
        break;
    case 2:
        GetViewDdl(Owner, Name, o.ViewColumns, script, o.Grants, o.Force);
        break;
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        // Image goes along because the codes above share this call and the generator must learn
        // which kind of source to read.
        GetSourceDdl(Owner, Name, Image, script, true, o.Grants, o.SourceHeader);
        break;
    case 12:
        GetTriggerDdl(Owner, Name, true, script);
        break;
    case 13:
        GetSequenceDdl(Owner, Name, script);
        break;
    case 14:
        GetClusterDdl(Owner, Name, script);
        break;
    case 15:
        GetSynonymDdl(Owner, Name, script);
        break;
    case 20:
        GetLibraryDdl(Owner, Name, o.Grants, script);
        break;
    default:
        break;
    }
    return script;
}
