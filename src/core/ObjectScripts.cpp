#include "core/ObjectScripts.h"

#include "core/IndexDdl.h"
#include "core/ObjectDefinitions.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/TableDdl.h"
#include "core/ViewDdl.h"

QStringList GetObjectScript(const QString& Owner, const QString& Name, int Image)
{
    QStringList script;
    switch (Image) {
    case 0:
        GetTableDdl(Owner, Name, false, OptAddIndex, OptAddGrant, script);
        break;
    case 1:
        GetIndexDdl(Owner, Name, script);
        break;
    case 2:
        GetViewDdl(Owner, Name, OptAddColumn, script, OptAddGrant, OptAddForce);
        break;
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        GetSourceDdl(Owner, Name, Image, script, true, OptAddGrant, true);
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
        GetLibraryDdl(Owner, Name, OptAddGrant, script);
        break;
    default:
        break;
    }
    return script;
}
