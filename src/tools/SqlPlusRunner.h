#pragma once
// The SQL tool's interpreter: reads command lines and statements from scripts (@file,
// START) and from its input, cuts statements as the program's script splitter does, runs
// them on the session and writes what the tool writes: query rows under headings,
// feedback ("Table created.", "3 rows selected."), errors with their place, DBMS_OUTPUT
// lines, timings. Its own commands: CONNECT, DISCONNECT, EXIT/QUIT, WHENEVER SQLERROR,
// WHENEVER OSERROR, SET, SHOW, DEFINE/UNDEFINE with &substitution, SPOOL, PROMPT, DESCRIBE,
// COLUMN, CLEAR, EXECUTE, GET, SAVE, REMARK, VARIABLE and PRINT (bind variables that the
// following statements and blocks read and set), "/" (run the buffer again). A line that
// begins with another command word of the tool is refused alone (SP2-0734).
#include "components/ConsoleRunner.h"
#include "core/ScriptSplitter.h"
#include "tools/SqlPlusFormat.h"
#include "tools/ToolSession.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class TOCIDatabase;
class TOCIParams;
namespace zelvar::oci {
class Statement;
}

namespace zelvar::tools {

class SqlPlusRunner {
public:
    // Output goes to out (the console) and is encoded in the client character set;
    // input lines come from in.
    SqlPlusRunner(FILE* out, FILE* in, zelvar::components::ConsoleEncoding encoding);
    ~SqlPlusRunner();

    bool silent = false; // -S: no banner, no prompts

    // The start: the banner, the logon of the command line (empty: none, "/NOLOG": none
    // either), the script with its arguments, then the input until EXIT or its end.
    // Returns the exit status.
    int run(const QString& logon, const QString& script, const QStringList& scriptArguments);

private:
    // A script being run: read a line at a time as its commands run, so that a long
    // script is never held whole in memory.
    struct Source {
        std::unique_ptr<QFile> file;
        QByteArray buffer;  // read ahead of the lines handed out
        qsizetype next = 0; // the first byte of buffer not handed out yet
        QString folder;     // for @@
    };
    struct ExitRequest {
        bool requested = false;
        int code = 0;
    };

    // Output
    void write(const QString& text);
    void writeLine(const QString& line = QString());
    void flush();
    // Input
    bool nextLine(QString* line, bool* fromScript);
    bool readInputLine(QString* line);
    bool readScriptLine(Source& source, QString* line) const;
    QString prompt() const;
    // Lines
    void handleLine(const QString& line, bool fromScript);
    QString substitute(const QString& line, bool* changed);
    bool runCommand(const QString& line, bool fromScript);
    void runStatement(const QStringList& lines, bool block);
    // Commands
    void connect(const QString& text, bool atStart);
    void disconnect(bool report);
    void exitCommand(const QString& args, bool whenever);
    void setCommand(const QString& args);
    void showCommand(const QString& args);
    void defineCommand(const QString& args);
    void spoolCommand(const QString& args);
    void describe(const QString& name);
    // A table or view's columns, a synonym's target in its place, a procedure's, function's or
    // package's subprograms with their arguments; ORA-04043 when there is no such object.
    void describeObject(const QString& name, const QString& owner, const QString& object, bool publicToo,
                        int depth);
    void describeCode(const QString& owner, const QString& object, const QString& type);
    void columnCommand(const QString& args);
    void showErrors(const QString& args);
    void startScript(const QString& line, bool nested);
    void stopSpool();
    void variableCommand(const QString& args);
    void printCommand(const QString& args);
    // A failure of the operating system (a file that cannot be opened or written): WHENEVER
    // OSERROR EXIT ends the run.
    void osError(int code);
    // Statements
    bool requireConnection();
    void printError(const QString& statement, int offset, const QString& message);
    void sqlError(int code);
    void printQuery(class zelvar::oci::Statement& statement);
    void printServerOutput();
    void enableServerOutput(bool on);
    void readSessionFormats();
    // The rows of a query of the tool's own, as texts; none when it fails.
    QList<QStringList> queryRows(const QString& sql);
    void writeElapsed(qint64 ms);
    // After CREATE of stored code: notes it for SHOW ERRORS and turns the feedback into
    // the compilation warning when the server recorded errors.
    void noteCompiled(const QStringList& words, QString* feedback);
    // The feedback line of a statement of these leading words that did its work on rows.
    QString feedbackOf(const QStringList& words, uint64_t rows) const;
    void endOfRun(bool commit);
    // Binds the declared variables the statement names (none for CREATE, whose ":NEW" and
    // ":OLD" are a trigger's own); false, with SP2-0552 written, when it names one that is
    // not declared.
    bool bindVariables(const QString& text, bool block, TOCIParams* params);

    FILE* out_;
    FILE* in_;
    bool liveOutput_ = true; // out_ is a terminal or a pipe: each command's output goes out at once
    zelvar::components::ConsoleEncoding encoding_;
    QString pending_;
    std::unique_ptr<QFile> spool_;
    QString spoolName_;
    std::vector<Source> sources_;
    TScriptReader reader_;
    QStringList buffer_; // the last statement, for "/"
    bool bufferIsBlock = false;
    QStringList verifyLines_; // "old"/"new" lines of the pending statement (SET VERIFY)
    bool inComment_ = false;
    bool inputEnded_ = false;
    ExitRequest exit_;

    std::unique_ptr<TOCIDatabase> db_;
    // What runs a script's statements: one for the connection, its error handle kept from
    // statement to statement (each statement is released when it has run).
    std::unique_ptr<zelvar::oci::Statement> statement_;
    QString user_;
    QString banner_;
    int lastCode_ = 0;
    QString lastCompiled_[2]; // type and name of the last stored object created

    // Settings
    bool echo_ = false;
    int feedback_ = 6; // 0 = off
    bool heading_ = true;
    int pageSize_ = 14;
    bool serverOutput_ = false;
    bool termOut_ = true;
    bool timing_ = false;
    bool verify_ = true;
    QChar defineChar_ = u'&';
    bool defineOn_ = true;
    bool trimOut_ = true;
    bool autoCommit_ = false;
    bool trimSpool_ = false;
    int newPage_ = 1;
    LayoutOptions layout_;
    QMap<QString, QString> defines_;
    QHash<QString, ColumnSetting> columns_;
    bool wheneverExit_ = false;
    QString wheneverArgs_;
    bool osErrorExit_ = false;
    QString osErrorArgs_;
    int lastOsCode_ = 0;
    // Bind variables (VARIABLE): declared type, size and value (a null QString is NULL),
    // listed in the order of their declaration.
    struct BindVariable {
        QString name; // upper-case
        QString type; // NUMBER, CHAR, NCHAR, VARCHAR2, NVARCHAR2, CLOB, NCLOB, BINARY_FLOAT, BINARY_DOUBLE
        int size = 0; // characters of a text type
        QString value;
    };
    std::vector<BindVariable> variables_;
    BindVariable* findVariable(const QString& name);
    bool scriptOutput_ = false; // the line being handled came from a script (TERMOUT applies)
};

} // namespace zelvar::tools
