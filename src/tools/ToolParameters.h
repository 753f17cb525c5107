#pragma once
// The parameters of an export or import tool: "KEY=value" words of the command line and
// of a parameter file (PARFILE=), read in the client character set. A value is a word, a
// quoted text ("..." or '...') or a list in parentheses whose items are separated by
// commas or blanks and may span lines; "#" starts a comment in a parameter file. A
// first command-line word without "=" is the logon (USERID).
#include <QList>
#include <QString>
#include <QStringList>

namespace zelvar::tools {

struct ToolParameter {
    QString key;        // upper case
    QStringList values; // one for a plain value, the items of a list
    QList<bool> quoted; // per value: given in quotes (its case kept)
    bool list = false;
};

class ToolParameters {
public:
    // The keys the tool knows (upper case); another key is refused.
    explicit ToolParameters(QStringList knownKeys);

    // Reads the command-line arguments (after the program name), then the parameter
    // file named by PARFILE, in the character set of the environment. False with a
    // message (the tool's kind: "LRM-00101: unknown parameter name 'X'").
    bool parseArguments(const QStringList& arguments, QString* error);
    // Reads parameter text (of a file or of joined arguments).
    bool parseText(const QString& text, QString* error);

    bool has(const QString& key) const;
    // The last value given for the key; fallback when absent.
    QString value(const QString& key, const QString& fallback = QString()) const;
    // Every value of the key (all its occurrences); names unquoted are upper-cased
    // when upperNames is set.
    QStringList values(const QString& key, bool upperNames = false) const;
    // Y/N (also YES/NO, TRUE/FALSE, 1/0); false with a message for another value.
    bool flag(const QString& key, bool fallback, bool* value, QString* error) const;
    // A non-negative whole number.
    bool number(const QString& key, qint64 fallback, qint64* value, QString* error) const;
    // One of the choices (upper case).
    bool choice(const QString& key, const QStringList& choices, const QString& fallback, QString* value,
                QString* error) const;

    const QList<ToolParameter>& all() const { return params_; }
    const QStringList& keys() const { return known_; }

private:
    const ToolParameter* find(const QString& key) const;
    QStringList known_;
    QList<ToolParameter> params_;
};

// Reads a file in the client character set (NLS_LANG's, else the locale's).
bool readClientTextFile(const QString& path, QString* text);

} // namespace zelvar::tools
