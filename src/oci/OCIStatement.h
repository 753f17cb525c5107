#pragma once
// One OCI statement of a session: prepare, bind parameters, execute, describe,
// define and fetch by rowset. Every call takes the session's lock.

#include "oci/OCIApi.h"
#include "oci/OCIFields.h"

#include <QByteArray>
#include <QString>
#include <thread>
#include <vector>

class TOCIDatabase;
class TOCIParams;
class TOCIParam;

namespace zelvar::oci {

class Statement {
public:
    explicit Statement(TOCIDatabase* db);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    TOCIDatabase* database() const { return db_; }
    // Prepares the text, on the handle of the statement before when there is one.
    void prepare(const QString& sql);
    bool prepared() const { return prepared_; }
    ub2 type() const { return type_; }
    // Binds every parameter by name (each reaches all occurrences of its name).
    void bind(const TOCIParams& params);
    // Runs the statement: a query is opened for fetching, any other statement runs once.
    void execute();
    // Copies the values the statement assigned to output parameters back.
    void readOutputs(const TOCIParams& params);
    uint64_t rowCount() const;
    // Select-list description (after execute).
    std::vector<ColumnDescription> describe();
    // Sets up the rowset buffers for the described columns.
    void define(const std::vector<ColumnDescription>& columns, int rowsetSize, const std::vector<bool>& trim);
    // Fetches the next rowset; returns its rows (0 at the end).
    int fetch();
    // A value of the last rowset; LOB contents are read when asked for.
    CellRef cell(int row, int column);
    // Frees the rowset buffers (the statement stays prepared).
    void closeCursor();
    // Ends the statement: what it holds on the server is closed (its cursor, its parse),
    // its handle is kept for the next prepare. false when the handle could not be kept
    // (it is freed then, as release does).
    bool finish();
    void release();
    // The thread the statement last ran on (a default id before it first ran).
    std::thread::id ranOn() const { return ranOn_; }

private:
    struct BindBuffer;
    struct DefineBuffer;
    void freeDefines();
    // Drops the buffers and facts of the prepared text (the handle stays).
    void forgetText();
    void check(sword rc);

    TOCIDatabase* db_;
    OCIError* err_ = nullptr;
    OCIStmt* stmt_ = nullptr;
    ub2 type_ = 0;
    bool prepared_ = false;
    std::vector<BindBuffer> binds_;
    std::vector<DefineBuffer> defines_;
    int rowset_ = 0;
    bool atEnd_ = false;
    uint64_t fetchedBefore_ = 0;
    std::thread::id ranOn_;
    QByteArray text_; // the last text prepared, in UTF-8
};

} // namespace zelvar::oci
