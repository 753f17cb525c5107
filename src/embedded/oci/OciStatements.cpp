// The OCI C functions of statements: prepare, binds and defines, execute and fetch. Each one
// checks its handles against the registry, turns every exception into an error record on the
// error handle, and hands SQL work to the engine behind Engine.h.

#include "embedded/EngineInternal.h"
#include "embedded/oci/OciHandles.h"
#include "embedded/sql/SqlTokenizer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <utility>

using namespace zelvar::embedded;

namespace {

using attr::get;
using attr::put;
using attr::putText;

// ---- statements ------------------------------------------------------------------------
bool isSupportedDty(ub2 dty)
{
    switch (dty) {
    case SQLT_CHR:
    case SQLT_NUM:
    case SQLT_INT:
    case SQLT_FLT:
    case SQLT_STR:
    case SQLT_VNU:
    case SQLT_LNG:
    case SQLT_VCS:
    case SQLT_RID:
    case SQLT_DAT:
    case SQLT_VBI:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE:
    case SQLT_BIN:
    case SQLT_LBI:
    case SQLT_UIN:
    case SQLT_LVC:
    case SQLT_LVB:
    case SQLT_AFC:
    case SQLT_AVC:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE:
    case SQLT_RDD:
    case SQLT_CLOB:
    case SQLT_BLOB:
    case SQLT_BFILE:
    case SQLT_ODT:
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS:
        return true;
    default:
        return false;
    }
}

CallError unsupportedType()
{
    return CallError(3115, "ORA-03115: unsupported network datatype or representation");
}

std::string placeholderName(const OraText* p, sb4 len)
{
    std::string name = ociApiTextArg(p, len);
    size_t b = name.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    name = name.substr(b);
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void prepareText(StmtHandle& s, const OraText* text, ub4 len)
{
    s.reset();
    // Into the room the text before had (reset empties it and keeps it).
    if (text) s.sql.assign(reinterpret_cast<const char*>(text), len);
    s.stmtType = scanStatementType(s.sql);
    s.placeholders = scanPlaceholders(s.sql);
    if (s.stmtType == 2 || s.stmtType == 3 || s.stmtType == 4) s.returningInto = scanReturningInto(s.sql);
}

// The bind or define of a statement that match, or a new one.
template <class T, class Match> T* ownedBy(StmtHandle& s, std::vector<std::unique_ptr<T>>& list, Match match)
{
    for (auto& existing : list)
        if (match(*existing)) return existing.get();
    auto fresh = std::make_unique<T>(s.env, &s);
    registerOwned(fresh.get());
    list.push_back(std::move(fresh));
    return list.back().get();
}

UserBuffer userBuffer(void* valuep, int64_t valueSz, ub2 dty, void* indp, ub2* len2, ub4* len4, ub2* rcodep)
{
    UserBuffer b;
    b.value = static_cast<char*>(valuep);
    b.valueSize = valueSz;
    b.dty = dty;
    b.ind = static_cast<sb2*>(indp);
    b.len2 = len2;
    b.len4 = len4;
    b.rcode = rcodep;
    b.setLayout();
    return b;
}

sword bindImpl(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const std::string& name, ub4 position,
               void* valuep, int64_t valueSz, ub2 dty, void* indp, ub2* alen2, ub4* alen4, ub2* rcodep,
               ub4 maxarr, ub4* curelep, ub4 mode)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    auto* eh = errorOf(errhp);
    if (!s || !eh || !bindp) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (name.empty() && position == 0) throw CallError(1036, "ORA-01036: illegal variable name/number");
        if (!isSupportedDty(dty)) throw unsupportedType();
        BindHandle* b = ownedBy(*s, s->binds, [&](const BindHandle& x) {
            return name.empty() ? x.position == position : x.name == name;
        });
        b->name = name;
        b->position = name.empty() ? position : 0;
        b->buf = userBuffer(valuep, valueSz, dty, indp, alen2, alen4, rcodep);
        b->maxArray = maxarr;
        b->curElements = curelep;
        b->mode = mode;
        *bindp = reinterpret_cast<OCIBind*>(b);
        return OCI_SUCCESS;
    });
}

sword defineImpl(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep,
                 int64_t valueSz, ub2 dty, void* indp, ub2* rlen2, ub4* rlen4, ub2* rcodep, ub4 mode)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    auto* eh = errorOf(errhp);
    if (!s || !eh || !defnp) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (position == 0) throw CallError(1007, "ORA-01007: variable not in select list");
        if (!isSupportedDty(dty)) throw unsupportedType();
        DefineHandle* d =
            ownedBy(*s, s->defines, [&](const DefineHandle& x) { return x.position == position; });
        d->position = position;
        d->buf = userBuffer(valuep, valueSz, dty, indp, rlen2, rlen4, rcodep);
        d->mode = mode;
        *defnp = reinterpret_cast<OCIDefine*>(d);
        return OCI_SUCCESS;
    });
}

// The placeholder a bind stands for (upper case, without ':').
std::string placeholderOf(const BindHandle& b, Statement& st)
{
    if (!b.name.empty()) return b.name;
    const auto& names = st.bindNames();
    return b.position >= 1 && b.position <= names.size() ? names[b.position - 1] : std::string();
}

// The placeholder (from 1) each bind by name of the handle fills, 0 where the name is not the
// statement's (its bind then reports the error): found once for an execute, not once a row.
std::vector<int> namedBindSlots(StmtHandle& s)
{
    const auto& names = s.prepared->bindNames();
    std::vector<int> slots;
    slots.reserve(s.binds.size());
    for (const auto& b : s.binds) {
        std::string n = b->name;
        if (!n.empty() && n[0] == ':') n.erase(0, 1);
        n = upperAscii(n);
        const auto at = std::find(names.begin(), names.end(), n);
        slots.push_back(b->name.empty() || at == names.end() ? 0 : int(at - names.begin()) + 1);
    }
    return slots;
}

// into: the RETURNING ... INTO placeholders, which only receive values. slots: namedBindSlots.
// inPlace: the rows of a group (Statement::executeRows), whose texts may be bound where they are.
void applyBinds(StmtHandle& s, ub4 row, Session* session, const std::vector<std::string>& into = {},
                const std::vector<int>* slots = nullptr, bool inPlace = false)
{
    Statement& st = *s.prepared;
    for (size_t k = 0; k < s.binds.size(); ++k) {
        const auto& b = s.binds[k];
        if (!into.empty() && std::find(into.begin(), into.end(), placeholderOf(*b, st)) != into.end())
            continue;
        const bool atExec = (b->mode & OCI_DATA_AT_EXEC) != 0;
        const int position = slots && k < slots->size() && (*slots)[k] > 0 ? (*slots)[k]
                             : b->name.empty()                             ? static_cast<int>(b->position)
                                                                           : 0;
        if (!atExec && position > 0) {
            if (inPlace)
                if (const char* text = terminatedBindText(*b, row); text && st.bindInPlace(position, text))
                    continue;
            if (Value* slot = st.bindSlot(position)) {
                readBind(*b, row, session, *slot);
                continue;
            }
        }
        Value v = atExec ? pieceBindValue(*b, row) : readBind(*b, row, session);
        if (slots && k < slots->size() && (*slots)[k] > 0)
            st.bind((*slots)[k], v);
        else if (!b->name.empty())
            st.bind(b->name, v);
        else
            st.bind(static_cast<int>(b->position), v);
    }
}

// After a DML statement with RETURNING ... INTO: element j of each INTO bind takes the value of
// row j the statement wrote (a NULL when it wrote none); more rows than the bind's elements fail.
// A bind with an OCIBindDynamic out callback takes every row through it, as index j of iteration iter.
void returnIntoBinds(StmtHandle& s, Session* session, const std::vector<std::string>& into, ub4 iter)
{
    Statement& st = *s.prepared;
    const auto& rows = st.returnedRows();
    for (size_t k = 0; k < into.size(); ++k) {
        BindHandle* bind = nullptr;
        for (const auto& b : s.binds)
            if (placeholderOf(*b, st) == into[k]) bind = b.get();
        if (!bind) throw CallError(1008, "ORA-01008: not all variables bound");
        auto valueOf = [&](size_t j) {
            Value v = k < rows[j].size() ? rows[j][k] : Value();
            const uint16_t type = v.kind == Value::Integer || v.kind == Value::Real ? dtNumber : dtVarchar2;
            return std::pair<Value, uint16_t>(std::move(v), type);
        };
        if (bind->outCallback) {
            // as OCI does, a statement that wrote no row calls nothing
            bind->rowsReturned = static_cast<ub4>(rows.size());
            for (size_t j = 0; j < rows.size(); ++j) {
                auto [v, type] = valueOf(j);
                returnThroughCallback(*bind, iter, static_cast<ub4>(j), v, type, session);
            }
            continue;
        }
        const size_t capacity = std::max<size_t>(bind->maxArray, 1);
        if (rows.size() > capacity)
            throw CallError(1422, "ORA-01422: exact fetch returns more than requested number of rows");
        if (rows.empty()) writeValue(bind->buf, 0, Value(), dtVarchar2, session);
        for (size_t j = 0; j < rows.size(); ++j) {
            auto [v, type] = valueOf(j);
            writeValue(bind->buf, static_cast<ub4>(j), v, type, session);
        }
        if (bind->curElements) *bind->curElements = static_cast<ub4>(rows.size());
    }
}

// A LOB bind keeps its locator when the block left the value it had (a locator of a table's
// LOB stays one); a value the block gave goes into the locator.
bool lobUnchanged(const BindHandle& b, const Value& v)
{
    if (!b.buf.value || v.isNull()) return false;
    void* p = nullptr;
    std::memcpy(&p, b.buf.valueAt(0), sizeof p);
    const auto* lob = findAs<LobHandle>(p, OCI_DTYPE_LOB);
    return lob && lob->initialized && lob->data == v.s;
}

// After a PL/SQL block: the values the block left in its placeholders.
void returnOutBinds(StmtHandle& s, Session* session)
{
    Statement& st = *s.prepared;
    const auto& names = st.bindNames();
    for (const auto& b : s.binds) {
        const ub2 dty = b->buf.dty;
        if (dty == SQLT_RDD || (!b->buf.value && !b->outCallback)) continue;
        std::string name = b->name;
        if (name.empty()) {
            if (b->position == 0 || b->position > names.size()) continue;
            name = names[b->position - 1];
        }
        Value v = st.outValue(name);
        const uint16_t type = v.kind == Value::Integer || v.kind == Value::Real ? dtNumber : dtVarchar2;
        if (b->outCallback) {
            b->rowsReturned = 1;
            returnThroughCallback(*b, 0, 0, v, type, session);
            continue;
        }
        if ((dty == SQLT_CLOB || dty == SQLT_BLOB) && lobUnchanged(*b, v)) continue;
        if (b->maxArray > 0 && b->curElements) {
            // an array bind (DBMS_OUTPUT.GET_LINES): the elements come as texts each ended by NUL
            ub4 count = 0;
            if (v.kind == Value::Text) {
                size_t from = 0;
                for (size_t end; count < b->maxArray && (end = v.s.find('\0', from)) != std::string::npos;
                     from = end + 1) {
                    std::string element = v.s.substr(from, end - from);
                    writeValue(b->buf, count++, element.empty() ? Value() : Value::text(element), dtVarchar2,
                               session);
                }
            }
            *b->curElements = count;
            continue;
        }
        writeValue(b->buf, 0, v, type, session);
    }
}

// Writes row into element got of the defines from define `from` on; false when a define of
// OCI_DYNAMIC_FETCH without a callback waits for the client's buffers (OCIStmtSetPieceInfo).
bool writeRowDefines(StmtHandle& s, const std::vector<Value>& row, ub4 got, size_t from, bool& truncated,
                     bool& nullWithoutIndicator)
{
    Session* session = s.session.get();
    for (size_t k = from; k < s.defines.size(); ++k) {
        const auto& d = s.defines[k];
        const size_t c = d->position - 1;
        static const Value null;
        const Value& v = c < row.size() ? row[c] : null;
        if (d->mode & OCI_DYNAMIC_FETCH) {
            if (!writeDefinePieces(s, k, v, s.columns[c].dataType, got)) return false;
            continue;
        }
        ub2 code = writeValue(d->buf, got, v, s.columns[c].dataType, session);
        if (code == 1406)
            truncated = true;
        else if (code == 1405 && !d->buf.ind)
            nullWithoutIndicator = true;
    }
    return true;
}

// The next piece of a polled define, then the rest of its row.
sword resumeRow(StmtHandle& s, ErrorHandle& eh)
{
    if (!resumeFetchPieces(s)) return OCI_NEED_DATA;
    bool truncated = false, nullWithoutIndicator = false;
    if (!writeRowDefines(s, s.row, 0, s.pieceDefine + 1, truncated, nullWithoutIndicator))
        return OCI_NEED_DATA;
    s.rowsFetched = 1;
    s.rowCount += 1;
    if (nullWithoutIndicator) throw CallError(1405, "ORA-01405: fetched column value is NULL");
    if (truncated) {
        eh.errors.set(24345, "ORA-24345: A Truncation or null fetch error occurred");
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

// Writes up to nrows rows into the defines; nextRow(k) gives row k of this fetch or nullptr
// at the end.
template <class NextRow> sword fetchInto(StmtHandle& s, ErrorHandle& eh, ub4 nrows, NextRow nextRow)
{
    const size_t ncol = s.columns.size();
    for (const auto& d : s.defines)
        if (d->position > ncol) throw CallError(1007, "ORA-01007: variable not in select list");
    bool truncated = false, nullWithoutIndicator = false;
    ub4 got = 0;
    try {
        for (; got < nrows; ++got) {
            const std::vector<Value>* row = nextRow(got);
            if (!row) break;
            if (!writeRowDefines(s, *row, got, 0, truncated, nullWithoutIndicator)) {
                // a define polled piece by piece: the row ends in later fetches
                if (nrows != 1) throw unsupportedType();
                s.rowsFetched = 0;
                return OCI_NEED_DATA;
            }
        }
    } catch (...) {
        s.rowsFetched = got;
        s.rowCount += got;
        throw;
    }
    s.rowsFetched = got;
    s.rowCount += got;
    if (nullWithoutIndicator) throw CallError(1405, "ORA-01405: fetched column value is NULL");
    if (truncated) eh.errors.set(24345, "ORA-24345: A Truncation or null fetch error occurred");
    if (got < nrows) return OCI_NO_DATA;
    return truncated ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}

// Ends the cursor's fetch call when the fetch returns (a cursor read to its end has ended
// it with itself).
struct FetchCallEnd {
    StmtHandle& s;
    ~FetchCallEnd()
    {
        if (s.cursor) s.cursor->endFetchCall();
    }
};

sword fetchRows(StmtHandle& s, ErrorHandle& eh, ub4 nrows)
{
    if (!s.described || !s.prepared || s.describedOnly) throw notExecuted();
    if (s.pieceHandle && s.pieceHandle->type == OCI_HTYPE_DEFINE && nrows > 0) return resumeRow(s, eh);
    if (!s.cursor || s.endOfFetch) {
        s.rowsFetched = 0;
        return OCI_NO_DATA;
    }
    if (nrows == 0) { // cancels the cursor
        s.pieceHandle = nullptr;
        s.cursor.reset();
        s.endOfFetch = true;
        s.rowsFetched = 0;
        return OCI_SUCCESS;
    }
    FetchCallEnd callEnd{s};
    return fetchInto(s, eh, nrows, [&](ub4) {
        if (s.cursor->next(s.row)) return &s.row;
        s.endOfFetch = true;
        s.cursor.reset();
        return static_cast<std::vector<Value>*>(nullptr);
    });
}

// Row n (from 1) of a scrollable cursor, reading on as far as needed; nullptr past the end.
const std::vector<Value>* scrollRow(StmtHandle& s, uint64_t n)
{
    while (s.scrollRows.size() < n && s.cursor) {
        if (!s.cursor->next(s.row)) {
            s.cursor.reset();
            break;
        }
        s.scrollRows.push_back(s.row);
    }
    return n >= 1 && n <= s.scrollRows.size() ? &s.scrollRows[n - 1] : nullptr;
}

// A fetch of a scrollable cursor: nrows rows forward from the row the orientation names
// (FIRST row 1, LAST the last row, NEXT/PRIOR one after/before the current one, ABSOLUTE
// offset, RELATIVE current + offset, CURRENT the current one). A start outside the rows
// fetches nothing (OCI_NO_DATA) and keeps the position.
sword scrollFetch(StmtHandle& s, ErrorHandle& eh, ub4 nrows, ub2 orientation, sb4 offset)
{
    if (!s.described || !s.prepared || s.describedOnly) throw notExecuted();
    if (nrows == 0) {
        s.cursor.reset();
        s.scrollRows.clear();
        s.endOfFetch = true;
        s.rowsFetched = 0;
        return OCI_SUCCESS;
    }
    const int64_t at = int64_t(s.position);
    int64_t start = 0;
    switch (orientation) {
    case OCI_DEFAULT:
    case OCI_FETCH_NEXT:
        start = at + 1;
        break;
    case OCI_FETCH_CURRENT:
        start = at;
        break;
    case OCI_FETCH_FIRST:
        start = 1;
        break;
    case OCI_FETCH_LAST:
        scrollRow(s, UINT64_MAX);
        start = int64_t(s.scrollRows.size());
        break;
    case OCI_FETCH_PRIOR:
        start = at - 1;
        break;
    case OCI_FETCH_ABSOLUTE:
        start = offset;
        break;
    case OCI_FETCH_RELATIVE:
        start = at + offset;
        break;
    default:
        throw CallError(24391, "ORA-24391: invalid fetch operation");
    }
    if (start < 1 || !scrollRow(s, uint64_t(start))) {
        s.rowsFetched = 0;
        return OCI_NO_DATA;
    }
    FetchCallEnd callEnd{s};
    sword rc = fetchInto(s, eh, nrows, [&](ub4 k) {
        return const_cast<std::vector<Value>*>(scrollRow(s, uint64_t(start) + k));
    });
    s.position = uint64_t(start) + s.rowsFetched - 1;
    s.rowCount = std::max<uint64_t>(s.scrollRows.size(), s.position);
    return rc;
}

sword executeStatement(SvcHandle& svc, StmtHandle& s, ErrorHandle& eh, ub4 iters, ub4 rowoff, ub4 mode)
{
    std::shared_ptr<Session> session = sessionOf(&svc);
    if (auto* ses = findAs<SessionHandle>(svc.session, OCI_HTYPE_SESSION)) applyPendingSchema(*ses);
    if (s.pieceHandle && s.pieceHandle->type == OCI_HTYPE_DEFINE) s.pieceHandle = nullptr; // a fetch given up
    s.cursor.reset();
    s.scrollRows.clear();
    s.position = 0;
    s.scrollable = (mode & OCI_STMT_SCROLLABLE_READONLY) != 0;
    s.params.clear();
    s.endOfFetch = false;
    s.rowsFetched = 0;
    s.rowCount = 0;
    s.parseErrorOffset = 0;
    s.describedOnly = false;
    if (s.sql.empty()) throw CallError(24337, "ORA-24337: statement handle not prepared");
    uint64_t total = 0;
    try {
        if (!s.prepared || s.session != session) {
            s.prepared.reset();
            s.described = false;
            s.session = session;
            s.prepared = session->prepare(s.sql);
        }
        Statement& st = *s.prepared;
        if (mode & (OCI_DESCRIBE_ONLY | OCI_PARSE_ONLY)) {
            // nothing runs: the text is checked and a query's columns described
            s.columns = st.columns();
            s.described = st.statementType() == 1;
            s.describedOnly = true;
            return OCI_SUCCESS;
        }
        const ub2 kind = st.statementType();
        const bool query = kind == 1;
        if (!query && iters == 0) throw CallError(24333, "ORA-24333: zero iteration count");
        const ub4 rounds = query ? 1 : iters;
        const bool batchErrors = (mode & OCI_BATCH_ERRORS) && !query && kind != 8 && kind != 9;
        bool anyInfo = false;
        OraError info(0, "");
        eh.rowErrors.clear();
        s.dmlErrors = 0;
        s.dmlRowCounts.clear();
        s.lastRowid.clear();
        s.lastRowidNumber.reset();
        const std::vector<std::string> into = query ? std::vector<std::string>{} : st.returningInto();
        // binds of OCI_DATA_AT_EXEC polled piece by piece: OCI_NEED_DATA until the last piece
        if (sword need = gatherBindPieces(s, rounds); need != OCI_SUCCESS) return need;
        struct PiecesEnd {
            StmtHandle& s;
            ~PiecesEnd() { endBindPieces(s); }
        } piecesEnd{s};
        const std::vector<int> slots = namedBindSlots(s);
        // the rows of an array DML are one call of the session (its last row written asked once)
        const bool array = rounds > 1 && (kind == 2 || kind == 3 || kind == 4);
        struct ArrayEnd {
            Statement* st;
            StmtHandle& s;
            void operator()()
            {
                if (!st) return;
                st->arrayEnds();
                if (std::string rowid = st->lastRowid(); !rowid.empty()) {
                    s.lastRowid = rowid;
                    s.lastRowidNumber.reset();
                }
                st = nullptr;
            }
            ~ArrayEnd() { (*this)(); }
        } arrayEnd{array ? &st : nullptr, s};
        if (array) st.arrayBegins();
        // The rows of an array INSERT after its first go to the server in groups, each written by
        // one statement; a group that fails is run again row by row, which keeps the rows before
        // its failing row and reports the error at that row. Groups have a power of two rows (up
        // to groupRows), so that arrays of every size take the few statements already made.
        constexpr ub4 groupRows = 256;
        bool inGroups = array && kind == 4 && into.empty();
        ub4 singlyUntil = 0;
        for (ub4 r = 0; r < rounds; ++r) {
            if (inGroups && r > 0 && r >= singlyUntil && rounds - r >= 2) {
                const ub4 first = rowoff + r;
                ub4 asked = groupRows;
                while (asked > rounds - r)
                    asked /= 2;
                const int done = st.executeRows(int(asked), [&](int k) {
                    applyBinds(s, first + ub4(k), session.get(), into, &slots, true);
                });
                if (done > 0) {
                    total += ub4(done);
                    s.dmlRowCounts.insert(s.dmlRowCounts.end(), size_t(done), 1);
                    r += ub4(done) - 1;
                    continue;
                }
                if (done < 0)
                    inGroups = false;
                else
                    singlyUntil = r + asked;
            }
            try {
                applyBinds(s, rowoff + r, session.get(), into, &slots);
                bool withInfo = false;
                std::unique_ptr<Cursor> cursor = st.execute(&withInfo, &info);
                anyInfo = anyInfo || withInfo;
                if (cursor) {
                    s.cursor = std::move(cursor);
                } else if (kind == 8 || kind == 9) {
                    ++total; // a PL/SQL block counts its runs
                } else {
                    total += st.rowCount();
                    s.dmlRowCounts.push_back(st.rowCount());
                    // (a row's number is kept as it is: its text is made if it is asked for)
                    if (!array) {
                        if (const auto number = st.lastRowidNumber()) {
                            s.lastRowidNumber = number;
                            s.lastRowid.clear();
                        } else if (std::string rowid = st.lastRowid(); !rowid.empty()) {
                            s.lastRowid = rowid;
                            s.lastRowidNumber.reset();
                        }
                    }
                    if (!into.empty()) returnIntoBinds(s, session.get(), into, r);
                }
            } catch (const OraError& e) {
                // a row whose failure took the transaction with it fails the array: the rows
                // before it are gone too
                if (!batchErrors || e.code == 1013 || session->transactionLost()) throw;
                eh.rowErrors.push_back(RowError{ErrorRecord{e.code, e.message}, r});
                if (kind != 1) s.dmlRowCounts.push_back(0);
            } catch (const CallError& e) {
                if (!batchErrors) throw;
                eh.rowErrors.push_back(RowError{ErrorRecord{e.code, e.message}, r});
                if (kind != 1) s.dmlRowCounts.push_back(0);
            }
        }
        arrayEnd();
        s.dmlErrors = static_cast<ub4>(eh.rowErrors.size());
        if (s.cursor) {
            s.columns = st.columns();
            s.described = true;
            s.row.resize(s.columns.size());
        } else {
            s.rowCount = total;
        }
        if (kind == 8 || kind == 9 || kind == 10) returnOutBinds(s, session.get()); // blocks and CALL
        if (mode & OCI_COMMIT_ON_SUCCESS) session->commit();
        sword rc = OCI_SUCCESS;
        if (anyInfo) {
            eh.errors.set(info.code, info.message);
            rc = OCI_SUCCESS_WITH_INFO;
        }
        if (s.dmlErrors > 0) {
            eh.errors.set(24381, "ORA-24381: error(s) in array DML");
            rc = OCI_SUCCESS_WITH_INFO;
        }
        if (s.cursor && iters > 0) {
            sword f = s.scrollable ? scrollFetch(s, eh, iters, OCI_FETCH_NEXT, 0) : fetchRows(s, eh, iters);
            if (f != OCI_SUCCESS) return f;
        }
        return rc;
    } catch (const OraError& e) {
        s.parseErrorOffset = static_cast<ub2>(std::clamp(e.offset, 0, 0xFFFF));
        // rows of a transaction that is lost count as none
        s.rowCount = session->transactionLost() ? 0 : total;
        throw;
    }
}

} // namespace

extern "C" {

// =========================================================================================
// Statements
// =========================================================================================
sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmtLen, ub4, ub4)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        prepareText(*s, stmt, stmtLen);
        return OCI_SUCCESS;
    });
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmtp, OCIError* errhp, const OraText* stmt, ub4 stmtLen,
                      const OraText*, ub4, ub4, ub4)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh || !stmtp) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        auto* s = svc->env->create<StmtHandle>(svc->env);
        s->fromPrepare2 = true;
        prepareText(*s, stmt, stmtLen);
        *stmtp = reinterpret_cast<OCIStmt*>(s);
        return OCI_SUCCESS;
    });
}

sword OCIStmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText*, ub4, ub4)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh) return OCI_INVALID_HANDLE;
    s->env->release(s);
    return OCI_SUCCESS;
}

sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                    sb4 placehLen, void* valuep, sb4 valueSz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                    ub4 maxarrLen, ub4* curelep, ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, placeholderName(placeholder, placehLen), 0, valuep, valueSz, dty,
                    indp, alenp, nullptr, rcodep, maxarrLen, curelep, mode);
}

sword OCIBindByName2(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                     sb4 placehLen, void* valuep, orasb8 valueSz, ub2 dty, void* indp, ub4* alenp,
                     ub2* rcodep, ub4 maxarrLen, ub4* curelep, ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, placeholderName(placeholder, placehLen), 0, valuep, valueSz, dty,
                    indp, nullptr, alenp, rcodep, maxarrLen, curelep, mode);
}

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position, void* valuep, sb4 valueSz,
                   ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarrLen, ub4* curelep, ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, {}, position, valuep, valueSz, dty, indp, alenp, nullptr, rcodep,
                    maxarrLen, curelep, mode);
}

sword OCIBindByPos2(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position, void* valuep,
                    orasb8 valueSz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep, ub4 maxarrLen, ub4* curelep,
                    ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, {}, position, valuep, valueSz, dty, indp, nullptr, alenp, rcodep,
                    maxarrLen, curelep, mode);
}

sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip, ub4 rcskip)
{
    auto* b = findAs<BindHandle>(bindp, OCI_HTYPE_BIND);
    ErrorHandle* eh = errorOf(errhp);
    if (!b || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(b->stmt->mutex);
    b->buf.valueSkip = pvskip;
    b->buf.indSkip = indskip;
    b->buf.lenSkip = alskip;
    b->buf.rcodeSkip = rcskip;
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep,
                     sb4 valueSz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode)
{
    return defineImpl(stmtp, defnp, errhp, position, valuep, valueSz, dty, indp, rlenp, nullptr, rcodep,
                      mode);
}

sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep,
                      orasb8 valueSz, ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode)
{
    return defineImpl(stmtp, defnp, errhp, position, valuep, valueSz, dty, indp, nullptr, rlenp, rcodep,
                      mode);
}

sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip,
                             ub4 rcskip)
{
    auto* d = findAs<DefineHandle>(defnp, OCI_HTYPE_DEFINE);
    ErrorHandle* eh = errorOf(errhp);
    if (!d || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(d->stmt->mutex);
    d->buf.valueSkip = pvskip;
    d->buf.indSkip = indskip;
    d->buf.lenSkip = rlskip;
    d->buf.rcodeSkip = rcskip;
    return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot*, OCISnapshot*, ub4 mode)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&] { return executeStatement(*svc, *s, *eh, iters, rowoff, mode); });
}

sword OCIStmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (s->scrollable) return scrollFetch(*s, *eh, nrows, orientation, fetchOffset);
        // a cursor that reads forward only takes no other orientation, not even FIRST at its start
        if (orientation != OCI_DEFAULT && orientation != OCI_FETCH_NEXT)
            throw CallError(24391, "ORA-24391: invalid fetch operation (the cursor reads forward only)");
        return fetchRows(*s, *eh, nrows);
    });
}

sword OCIStmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode)
{
    return OCIStmtFetch2(stmtp, errhp, nrows, orientation, 0, mode);
}

sword OCIRowidToChar(OCIRowid* rowidDesc, OraText* outbfp, ub2* outbflp, OCIError* errhp)
{
    auto* r = findAs<RowidHandle>(rowidDesc, OCI_DTYPE_ROWID);
    ErrorHandle* eh = errorOf(errhp);
    if (!r || !eh || !outbflp) return OCI_INVALID_HANDLE;
    const size_t room = *outbflp;
    *outbflp = static_cast<ub2>(r->text.size());
    if (!outbfp || room < r->text.size())
        return fail(&eh->errors, 1406, "ORA-01406: fetched column value was truncated");
    std::memcpy(outbfp, r->text.data(), r->text.size());
    if (room > r->text.size()) outbfp[r->text.size()] = '\0';
    return OCI_SUCCESS;
}

} // extern "C"
