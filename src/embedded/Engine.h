#pragma once
// The embedded server's SQL engine, as the OCI front (OciApi.cpp) sees it.
//
// The front owns the OCI handles, attributes, binds, defines, array fetch, LOB
// locators and error handles; everything that knows SQL lives behind this
// interface: storage in SQLite, the Oracle dialect, the data dictionary, users and
// passwords, PL/SQL blocks, transactions. Texts are UTF-8 throughout.
//
// Thread rule: one Session may be used by two threads at once; the engine
// serializes calls on a session itself. Session::interrupt() may be called from any
// thread at any time and makes the running call (or the next fetch) fail with
// ORA-01013.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvar::embedded {

// A server error as Oracle reports it.
struct OraError : std::runtime_error {
    OraError(int code, const std::string& text, int offset = 0);
    int code;            // 942 for ORA-00942
    std::string message; // whole text: "ORA-00942: table or view does not exist"
    int offset;          // parse error offset (characters from the start of the statement), 0 if none
    uint64_t userException = 0; // a PL/SQL exception the unit declared and raised by name (its identity)
};

// Describe codes of select-list columns (OCI_ATTR_DATA_TYPE).
enum DescribeType : uint16_t {
    dtVarchar2 = 1,
    dtNumber = 2,
    dtLong = 8,
    dtDate = 12,
    dtRaw = 23,
    dtLongRaw = 24,
    dtChar = 96,
    dtBinaryFloat = 100,
    dtBinaryDouble = 101,
    dtRowid = 104,
    dtClob = 112,
    dtBlob = 113,
    dtBfile = 114,
    dtTimestamp = 187,
    dtTimestampTz = 188,
    dtIntervalYm = 189,
    dtIntervalDs = 190,
    dtTimestampLtz = 232,
};

// A BFILE value travels as its SQL text, BFILENAME('DIR', 'name') (OciHandles.cpp).
std::string bfileText(const std::string& dirAlias, const std::string& fileName);
bool parseBfileText(const std::string& text, std::string& dirAlias, std::string& fileName);
// The file a BFILE names in its directory's path: it must exist and stay inside the directory
// (no "..", no link that leads out of it). Throws OraError (ORA-22285, ORA-22288).
std::string bfileFilePath(const std::string& directoryPath, const std::string& fileName);

// Where a LOB value lives, so that the front can hand out a locator and write
// through it (OCILobWrite/Trim). Empty table = a temporary LOB.
struct LobRef {
    std::string owner;
    std::string table;
    std::string column;
    int64_t rowid = 0;
};

// One value crossing the interface.
//  - NUMBER (exact, up to 40 significant digits): Integer when it is integral and
//    fits 64 bits; else Real when it has at most 15 significant digits (the double
//    then stands for exactly that decimal: its shortest form of at most 15 digits,
//    as Session::toText writes it); else Text holding the digits as Oracle writes them
//    ("123456789012345678901234567890", "-.3333333333333333333333333333333333333333").
//    Binds: Integer, Real (read as its 15-digit decimal, as OCINumberFromReal does)
//    or Text with the digits (any length) all store exactly.
//  - VARCHAR2/CHAR/LONG/CLOB/ROWID: Text (UTF-8).
//  - RAW/LONG RAW/BLOB: Bytes.
//  - DATE: Text "YYYY-MM-DD HH:MM:SS"; TIMESTAMP (also WITH [LOCAL] TIME ZONE, kept as the
//    local time given, without the zone): Text "YYYY-MM-DD HH:MM:SS.FFFFFF".
//  - INTERVAL YEAR TO MONTH: Text "+YY-MM"; INTERVAL DAY TO SECOND: Text "+DD HH:MM:SS.FFFFFF"
//    (as many leading digits as the precision asks, at least two).
struct Value {
    enum Kind : uint8_t { Null, Integer, Real, Text, Bytes } kind = Null;
    int64_t i = 0;
    double d = 0;
    std::string s;             // Text or Bytes
    std::optional<LobRef> lob; // set for CLOB/BLOB columns read from a table

    static Value null() { return {}; }
    static Value integer(int64_t v)
    {
        Value x;
        x.kind = Integer;
        x.i = v;
        return x;
    }
    static Value real(double v)
    {
        Value x;
        x.kind = Real;
        x.d = v;
        return x;
    }
    static Value text(std::string v)
    {
        Value x;
        x.kind = Text;
        x.s = std::move(v);
        return x;
    }
    static Value bytes(std::string v)
    {
        Value x;
        x.kind = Bytes;
        x.s = std::move(v);
        return x;
    }
    bool isNull() const { return kind == Null; }
};

struct ColumnInfo {
    std::string name; // as the server names it: alias, column name, or the expression text ("MAX(SID)")
    uint16_t dataType = dtVarchar2; // DescribeType
    uint32_t dataSize = 0;          // bytes
    int16_t precision = 0;
    int8_t scale = 0;
    bool nullable = true;
    uint8_t charsetForm = 1; // 1 implicit, 2 NCHAR
    uint16_t charSize = 0;   // characters
    bool operator==(const ColumnInfo&) const = default;
};

// Rows of an executed query, read forward only.
class Cursor {
public:
    virtual ~Cursor() = default;
    // Fills row with one value per column; false at the end. Throws OraError.
    virtual bool next(std::vector<Value>& row) = 0;
    // The client's fetch call (the rows read since the last one) has ended.
    virtual void endFetchCall() {}
};

// A prepared statement of one session.
class Statement {
public:
    virtual ~Statement() = default;
    // OCI statement type (1 SELECT, 2 UPDATE, 3 DELETE, 4 INSERT, 5 CREATE, 6 DROP, 7 ALTER,
    // 8 BEGIN, 9 DECLARE, 15 EXPLAIN, 17 ROLLBACK, 21 COMMIT, 0 other), known after prepare.
    virtual uint16_t statementType() const = 0;
    // Placeholder names in order of first appearance, upper case, without ':' (":1" gives "1").
    // Not counting ":=" or text inside literals and comments.
    virtual const std::vector<std::string>& bindNames() const = 0;
    // Sets a bind value by name (case-insensitive; reaches every occurrence) or by
    // 1-based position in bindNames().
    virtual void bind(const std::string& name, const Value& v) = 0;
    virtual void bind(int position, const Value& v) = 0;
    // The value a placeholder (1-based position in bindNames()) holds, for a bind to be read
    // into in place (its text keeping its room from row to row); nullptr when there is none.
    virtual Value* bindSlot(int position) { return nullptr; }
    // Select-list description; may be called before execute (describe only).
    virtual const std::vector<ColumnInfo>& columns() = 0;
    // Runs the statement. For a query returns the cursor; else nullptr. Throws OraError.
    // withInfo is set (and info filled) for a success with information, e.g. ORA-24344
    // when stored-program source was stored but did not compile.
    virtual std::unique_ptr<Cursor> execute(bool* withInfo = nullptr, OraError* info = nullptr) = 0;
    // Rows processed by the last execute (DML), or rows fetched so far (query).
    virtual uint64_t rowCount() const = 0;
    // Value an anonymous block assigned to an OUT/IN OUT placeholder, by name.
    virtual Value outValue(const std::string& name) const = 0;
    // ROWID text of the last row the last INSERT, UPDATE or DELETE wrote; empty when none.
    virtual std::string lastRowid() const { return {}; }
    // The same as the row's number, where the statement keeps it as one (its text is made from
    // it only when asked for); nullopt otherwise (lastRowid() then has it).
    virtual std::optional<int64_t> lastRowidNumber() const { return std::nullopt; }
    // The placeholders of RETURNING ... INTO (upper case, without ':'; empty when none), and the
    // rows the last execute returned into them (one value per placeholder).
    virtual std::vector<std::string> returningInto() { return {}; }
    virtual const std::vector<std::vector<Value>>& returnedRows() const
    {
        static const std::vector<std::vector<Value>> none;
        return none;
    }
    // An array execute of a DML statement: the runs of execute() between arrayBegins() and
    // arrayEnds() are the rows of one call of the client, which the session's call, the SQL
    // area and the call statistics count once, with the rows of every run. Within it
    // lastRowid() keeps the last row any run wrote. arrayEnds() does not throw.
    virtual void arrayBegins() {}
    virtual void arrayEnds() {}
    // Within an array execute of an INSERT ... VALUES, after its first row: writes the next
    // `rows` rows, or as many of them as SQLite takes parameters for, with one SQLite statement,
    // fill(k) binding the values of row k (0-based; it may throw). Returns the rows written; 0
    // when the statement failed, nothing of it kept, so that the caller runs the rows it asked
    // for one by one and each error shows at its row; -1 when this statement cannot take rows
    // so (the caller runs the rest one by one).
    virtual int executeRows(int rows, const std::function<void(int)>& fill) { return -1; }
    // While fill(k) of executeRows runs: the value of placeholder `position` (from 1) is the
    // non-empty text ending in a NUL at `text`, which stays there until executeRows returns;
    // it is bound where it is, without a copy. False when it is not taken so (bind a Value).
    virtual bool bindInPlace(int position, const char* text) { return false; }
};

class Session {
public:
    virtual ~Session() = default;
    virtual std::unique_ptr<Statement> prepare(const std::string& sql) = 0; // throws OraError
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool transactionInProgress() const = 0;
    // A statement's failure ended the transaction with all its work (a full or failing disk):
    // statements other than COMMIT and ROLLBACK fail with ORA-02091 until one of them ends it.
    virtual bool transactionLost() const { return false; }
    virtual void interrupt() = 0; // from any thread: running call fails with ORA-01013
    virtual std::string userName() const = 0;
    // The schema unqualified names resolve in (ALTER SESSION SET CURRENT_SCHEMA).
    virtual std::string currentSchema() const { return userName(); }
    virtual void setCurrentSchema(const std::string& schema) {} // throws OraError 1435
    // What the client reports about itself (SYS_CONTEXT('USERENV', ...), V$SESSION).
    virtual void setAppInfo(const std::string& module, const std::string& action,
                            const std::string& clientInfo, const std::string& clientIdentifier)
    {
    }
    // Ends the session: rolls back its transaction (releasing its locks) and takes it
    // out of V$SESSION; later calls fail with ORA-03114.
    virtual void end() { rollback(); }
    // Date/number text as this session's NLS settings give it (for defines as text).
    virtual std::string toText(const Value& v, uint16_t describeType) const = 0;
    // LOB access through a locator.
    virtual std::string lobRead(const LobRef& ref) = 0;
    virtual void lobWrite(const LobRef& ref, uint64_t offset1, const std::string& data, bool isClob) = 0;
    virtual void lobTrim(const LobRef& ref, uint64_t newLength, bool isClob) = 0;
    // Forgets a break that has not yet cancelled a call (OCIReset). The default runs a
    // trivial query, which consumes a pending interrupt.
    virtual void clearInterrupt()
    {
        try {
            if (auto cursor = prepare("SELECT 1 FROM DUAL")->execute()) {
                std::vector<Value> row;
                cursor->next(row);
            }
        } catch (const OraError&) {
        }
    }
};

// One database (one file set in the data folder).
class Database {
public:
    virtual ~Database() = default;
    // mode: 0 normal, 2 SYSDBA, 4 SYSOPER (OCI session modes). Throws OraError 1017 etc.
    virtual std::unique_ptr<Session> logon(const std::string& user, const std::string& password,
                                           int mode) = 0;
    virtual std::string
    versionText() const = 0; // "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production"
    virtual uint32_t versionNumber() const = 0; // packed as OCIServerRelease gives it
    // Sets a new password after checking the old one, as ALTER USER ... IDENTIFIED BY does;
    // an expired password may be changed this way, a locked account may not (ORA-28000).
    virtual void changePassword(const std::string& user, const std::string& oldPassword,
                                const std::string& newPassword) = 0;
};

// Opens the database for a server name in the data folder, or nullptr when the name
// names none. Empty name or "<LOCAL>" (any case) is the default database, created
// and seeded on first use; another name is created only when $ZELVAR_SERVER_CREATE
// lists it (names separated by commas), so that a mistyped name never makes a
// database. The data folder is $ZELVAR_SERVER_DATA when set, else the user's data
// folder (see the README).
std::shared_ptr<Database> openDatabase(const std::string& serverName);

// A statement's SQL_ID (V$SQLAREA, V$SESSION): 13 characters made of its text's std::hash.
std::string sqlIdOfHash(uint64_t hash);

} // namespace zelvar::embedded
