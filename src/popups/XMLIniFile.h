#pragma once
// Settings kept in the manner of an INI file inside an XML document: sections are
// nested elements addressed by "/"-separated paths (the document element is "/"),
// each value is an element named by its key whose text is the value and whose
// attribute "Type" records its kind. Nothing reaches the file before UpdateFile.
#include "platform/DateTime.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <cstdint>

class TXMLIniFile {
public:
    // The kinds written into "Type".
    enum ValueType {
        vtBinary = 1,
        vtBool = 2,
        vtCurrency = 3,
        vtDate = 4,
        vtDateTime = 5,
        vtExpandString = 6,
        vtFloat = 7,
        vtInt64 = 8,
        vtInteger = 9,
        vtString = 10,
        vtTime = 11,
    };

    // Loads the file when it exists; otherwise starts a document with an empty
    // "root" element and, for a non-empty name, writes it at once.
    explicit TXMLIniFile(const QString& FileName);

    QDomElement CurrentNode() const { return FCurrentNode; }
    QString CurrentLocationPath() const { return FCurrentLocationPath; }
    QDomElement RootNode() const { return FRootNode; }
    QString RootNodeName() const { return FRootNode.tagName(); }
    QDomDocument& XMLDocument() { return FXML; }
    QString FileName() const { return fileName_; }

    // Writes the document through a temporary file when it was changed; false
    // when the file could not be written.
    bool UpdateFile();

    bool NodeExists(const QString& LocationPath) const;
    bool OpenNode(const QString& LocationPath, bool CanCreate);
    void CloseNode() {}
    bool CreateNode(const QString& TagName, const QDomNode& ParentNode = QDomNode());
    bool DeleteNode(const QString& TagName, const QDomNode& ParentNode = QDomNode());
    // The child's "Type"; 0 when there is no such child or no readable type.
    int GetNodeType(const QString& TagName, const QDomNode& ParentNode = QDomNode()) const;
    void GetNodeNames(QStringList& Strings, const QDomNode& ParentNode = QDomNode()) const;
    bool HasChildNodes(const QDomNode& ParentNode = QDomNode()) const;
    int ChildNodesCount(const QDomNode& ParentNode = QDomNode()) const;
    QDomNode ChildNodes(int Index, const QDomNode& ParentNode = QDomNode()) const;
    // The child element of that name; a null element when there is none.
    QDomElement ChildNodeByName(const QString& TagName, const QDomNode& ParentNode = QDomNode()) const;

    // Readers give Default when there is no child, and also when its text cannot
    // be read as the reader's kind.
    void ReadBinaryData(const QString& TagName, QByteArray& Buffer,
                        const QDomNode& ParentNode = QDomNode()) const;
    bool ReadBool(const QString& TagName, bool Default, const QDomNode& ParentNode = QDomNode()) const;
    std::int64_t ReadCurrency(const QString& TagName, std::int64_t Default,
                              const QDomNode& ParentNode = QDomNode()) const; // value x 10000
    TDateTime ReadDate(const QString& TagName, TDateTime Default,
                       const QDomNode& ParentNode = QDomNode()) const;
    TDateTime ReadDateTime(const QString& TagName, TDateTime Default,
                           const QDomNode& ParentNode = QDomNode()) const;
    QString ReadExpandString(const QString& TagName, const QString& Default,
                             const QDomNode& ParentNode = QDomNode()) const;
    double ReadFloat(const QString& TagName, double Default, const QDomNode& ParentNode = QDomNode()) const;
    std::int64_t ReadInt64(const QString& TagName, std::int64_t Default,
                           const QDomNode& ParentNode = QDomNode()) const;
    int ReadInteger(const QString& TagName, int Default, const QDomNode& ParentNode = QDomNode()) const;
    QString ReadString(const QString& TagName, const QString& Default,
                       const QDomNode& ParentNode = QDomNode()) const;
    TDateTime ReadTime(const QString& TagName, TDateTime Default,
                       const QDomNode& ParentNode = QDomNode()) const;

    void WriteBinaryData(const QString& TagName, const QByteArray& Buffer,
                         const QDomNode& ParentNode = QDomNode());
    void WriteBool(const QString& TagName, bool Value, const QDomNode& ParentNode = QDomNode());
    void WriteCurrency(const QString& TagName, std::int64_t Value, const QDomNode& ParentNode = QDomNode());
    void WriteDate(const QString& TagName, TDateTime Value, const QDomNode& ParentNode = QDomNode());
    void WriteDateTime(const QString& TagName, TDateTime Value, const QDomNode& ParentNode = QDomNode());
    void WriteExpandString(const QString& TagName, const QString& Value,
                           const QDomNode& ParentNode = QDomNode());
    void WriteFloat(const QString& TagName, double Value, const QDomNode& ParentNode = QDomNode());
    void WriteInt64(const QString& TagName, std::int64_t Value, const QDomNode& ParentNode = QDomNode());
    void WriteInteger(const QString& TagName, int Value, const QDomNode& ParentNode = QDomNode());
    void WriteString(const QString& TagName, const QString& Value, const QDomNode& ParentNode = QDomNode());
    void WriteTime(const QString& TagName, TDateTime Value, const QDomNode& ParentNode = QDomNode());

    // The absolute form of a path ("/" first and last); relative paths start at
    // CurrentLocationPath.
    QString ResolvePath(const QString& LocationPath) const;

private:
    QDomNode parentOf(const QDomNode& ParentNode) const;
    // The child's text, or false when there is no child.
    bool valueText(const QString& TagName, const QDomNode& ParentNode, QString& text) const;
    void writeValue(const QString& TagName, const QString& text, int type, const QDomNode& ParentNode);

    QDomDocument FXML;
    QDomElement FRootNode;
    QDomElement FCurrentNode;
    QString FCurrentLocationPath = QStringLiteral("/");
    QString fileName_;
    bool modified_ = false;
};
