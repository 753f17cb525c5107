/*
 * Runs procedures of the database's supplied packages as small PL/SQL blocks, with one query slot
 * per procedure. A constructor sets the number of slots; a method then takes its slot, lets
 * block() fill it if it is still empty, sets the inputs by name, executes, and copies outputs to
 * the caller's references. Text and parameters stay in the slot between calls, so a slot number
 * must belong to one block only. Nothing here catches an error: one raised by ExecSQL reaches the
 * caller before outputs are copied.
 */
#include "core/DbPackages.h"

namespace {

// Fills a slot's block and parameters on its first use.
TOCIQuery* block(TOCIQuery* q, std::initializer_list<const char*> lines,
                 std::initializer_list<std::tuple<const char*, TParamType, TFieldType, int>> params)
{
    // Filled already: a text of several lines is not empty, and is not joined to be asked.
    if (q->SQL.Count() > 1 || !q->SQL.Text().isEmpty()) return q;
    // The lines go in between BeginUpdate and EndUpdate as one change of the text.
    q->SQL.BeginUpdate();
    for (const char* line : lines)
        q->SQL.Add(QString::fromUtf8(line));
    q->SQL.EndUpdate();
    // Type, direction and size are given by hand, because the text alone does not say which
    // parameters are outputs. Strings with a fixed limit carry 255; numbers carry 0.
    for (const auto& [name, direction, type, size] : params) {
        TOCIParam* p = q->Params().CreateParam(type, QString::fromUtf8(name), direction);
        p->Size = size;
    }
    return q;
}

} // namespace

// --- DBMS_OUTPUT ----------------------------------------------------------------------------

TOCISysDbmsOutput::TOCISysDbmsOutput(QObject* owner) : TOCICustomPackage(owner)
{
    // The count has to cover the highest slot number used below, here 2.
    SetSlotCount(11);
}

void TOCISysDbmsOutput::Disable()
{
    // This block has no parameters, so the filled slot is executed directly.
    block(Slot(0), {"begin", "SYS.DBMS_OUTPUT.DISABLE;", "end;"}, {})->ExecSQL();
}

void TOCISysDbmsOutput::Enable(double bufferSize)
{
    // The lambda-free pattern of the other methods starts here: fill once, then set the input
    // again on each call, since the slot still holds the previous value.
    TOCIQuery* q = block(Slot(1), {"begin", "SYS.DBMS_OUTPUT.ENABLE(:BUFFER_SIZE);", "end;"},
                         {{"BUFFER_SIZE", ptInput, ftFloat, 0}});
    q->ParamByName(QStringLiteral("BUFFER_SIZE"))->SetAsFloat(bufferSize);
    q->ExecSQL();
}

void TOCISysDbmsOutput::GetLine(QString& line, double& status)
{
    TOCIQuery* q = block(Slot(2), {"begin", "SYS.DBMS_OUTPUT.GET_LINE(:LINE, :STATUS);", "end;"},
                         {{"LINE", ptOutput, ftString, 255}, {"STATUS", ptOutput, ftFloat, 0}});
    // Cleared before the call, so an error leaves line empty and not holding the text of an
    // earlier call; status keeps the caller's value then.
    line.clear();
    q->ExecSQL();
    line = q->ParamByName(QStringLiteral("LINE"))->AsString();
    status = q->ParamByName(QStringLiteral("STATUS"))->AsFloat();
}

// --- DBMS_SQL ------------------------------------------------------------------------------

TOCISysDbmsSql::TOCISysDbmsSql(QObject* owner) : TOCICustomPackage(owner)
{
    SetSlotCount(123);
}

// The block catches a parse error itself and hands back its position, so a bad statement raises
// nothing here. An error in open_cursor does reach the caller, because a PL/SQL handler does not
// cover its own block's declarations. Parsing a DDL statement through DBMS_SQL also runs it, so
// this is no dry run for such text.
double TOCISysDbmsSql::GetParseErrorPos(const QString& statement, double languageFlag)
{
    TOCIQuery* q = Slot(98);
    // Read before block() fills the slot; afterwards the text is never empty and the first call
    // could not be recognised.
    const bool first = q->SQL.Text().isEmpty();
    block(q,
          {"declare", "  l_theCursor integer default dbms_sql.open_cursor;",
           "  l_status    integer default -1 ;", "begin", "  dbms_sql.parse(l_theCursor, :1 , :2);",
           "exception", "  when others then", "    l_status := dbms_sql.last_error_position;",
           "  dbms_sql.close_cursor( l_theCursor );", "  :3 := l_status;", "end;"},
          {{"1", ptInput, ftString, 0}, {"2", ptInput, ftFloat, 0}, {"3", ptOutput, ftFloat, 0}});
    if (first) q->ParamByName(QStringLiteral("1"))->Size = static_cast<int>(statement.size());
    q->ParamByName(QStringLiteral("1"))->SetAsString(statement);
    q->ParamByName(QStringLiteral("2"))->SetAsFloat(languageFlag);
    q->ExecSQL();
    // 0 is a real error position, at the first character, so callers must compare with -1 and not
    // with 0.
    TOCIParam* result = q->ParamByName(QStringLiteral("3"));
    // The block assigns :3 only when the parse failed.
    return result->IsNull() ? -1 : result->AsFloat();
}

// --- DBMS_SPACE -------------------------------------------------------------------------------

TOCISysDbmsSpace::TOCISysDbmsSpace(QObject* owner) : TOCICustomPackage(owner)
{
    SetSlotCount(2);
}

// Binding goes by name, so the block can follow the package's argument order, with PARTITION_NAME
// last, while this method takes it fourth.
void TOCISysDbmsSpace::UnusedSpace(const QString& segmentOwner, const QString& segmentName,
                                   const QString& segmentType, const QString& partitionName,
                                   double& totalBlocks, double& totalBytes, double& unusedBlocks,
                                   double& unusedBytes, double& lastUsedExtentFileId,
                                   double& lastUsedExtentBlockId, double& lastUsedBlock)
{
    TOCIQuery* q =
        block(Slot(1),
              {"begin",
               "SYS.DBMS_SPACE.UNUSED_SPACE(:SEGMENT_OWNER, :SEGMENT_NAME, :SEGMENT_TYPE, :TOTAL_BLOCKS, "
               ":TOTAL_BYTES, :UNUSED_BLOCKS, :UNUSED_BYTES, :LAST_USED_EXTENT_FILE_ID, "
               ":LAST_USED_EXTENT_BLOCK_ID, :LAST_USED_BLOCK, :PARTITION_NAME);",
               "end;"},
              {{"SEGMENT_OWNER", ptInput, ftString, 255},
               {"SEGMENT_NAME", ptInput, ftString, 255},
               {"SEGMENT_TYPE", ptInput, ftString, 255},
               {"TOTAL_BLOCKS", ptOutput, ftFloat, 0},
               {"TOTAL_BYTES", ptOutput, ftFloat, 0},
               {"UNUSED_BLOCKS", ptOutput, ftFloat, 0},
               {"UNUSED_BYTES", ptOutput, ftFloat, 0},
               {"LAST_USED_EXTENT_FILE_ID", ptOutput, ftFloat, 0},
               {"LAST_USED_EXTENT_BLOCK_ID", ptOutput, ftFloat, 0},
               {"LAST_USED_BLOCK", ptOutput, ftFloat, 0},
               {"PARTITION_NAME", ptInput, ftString, 255}});
    q->ParamByName(QStringLiteral("SEGMENT_OWNER"))->SetAsString(segmentOwner);
    q->ParamByName(QStringLiteral("SEGMENT_NAME"))->SetAsString(segmentName);
    q->ParamByName(QStringLiteral("SEGMENT_TYPE"))->SetAsString(segmentType);
    q->ParamByName(QStringLiteral("PARTITION_NAME"))->SetAsString(partitionName);
    q->ExecSQL();
    // Reads an output of the call just executed. All seven are copied after ExecSQL, so an error
    // leaves the caller's variables unchanged.
    auto out = [q](const char* name) { return q->ParamByName(QString::fromUtf8(name))->AsFloat(); };
    totalBlocks = out("TOTAL_BLOCKS");
    totalBytes = out("TOTAL_BYTES");
    unusedBlocks = out("UNUSED_BLOCKS");
    unusedBytes = out("UNUSED_BYTES");
    lastUsedExtentFileId = out("LAST_USED_EXTENT_FILE_ID");
    lastUsedExtentBlockId = out("LAST_USED_EXTENT_BLOCK_ID");
    lastUsedBlock = out("LAST_USED_BLOCK");
}

// --- DBMS_SHARED_POOL ----------------------------------------------------------------------------

TOCISysDbmsSharedPool::TOCISysDbmsSharedPool(QObject* owner) : TOCICustomPackage(owner)
{
    SetSlotCount(4);
}

// Uses slot 1 and Unkeep uses slot 3: with a shared slot, block() would find it filled and run the
// other procedure's text.
void TOCISysDbmsSharedPool::Keep(const QString& name, const QString& flag)
{
    TOCIQuery* q = block(Slot(1), {"begin", "SYS.DBMS_SHARED_POOL.KEEP(:NAME, :FLAG);", "end;"},
                         {{"NAME", ptInput, ftString, 255}, {"FLAG", ptInput, ftString, 255}});
    q->ParamByName(QStringLiteral("NAME"))->SetAsString(name);
    q->ParamByName(QStringLiteral("FLAG"))->SetAsString(flag);
    q->ExecSQL();
}

void TOCISysDbmsSharedPool::Unkeep(const QString& name, const QString& flag)
{
    TOCIQuery* q = block(Slot(3), {"begin", "SYS.DBMS_SHARED_POOL.UNKEEP(:NAME, :FLAG);", "end;"},
                         {{"NAME", ptInput, ftString, 255}, {"FLAG", ptInput, ftString, 255}});
    q->ParamByName(QStringLiteral("NAME"))->SetAsString(name);
    q->ParamByName(QStringLiteral("FLAG"))->SetAsString(flag);
    q->ExecSQL();
}
