#pragma once
// Wrappers of the database's supplied packages DBMS_OUTPUT, DBMS_SQL, DBMS_SPACE and
// DBMS_SHARED_POOL: each method runs an anonymous block in its own statement slot,
// filled on the first call and reused after.

#include "oci/OCIPackage.h"

class TOCISysDbmsOutput : public TOCICustomPackage {
public:
    explicit TOCISysDbmsOutput(QObject* owner = nullptr);
    void Disable();
    void Enable(double bufferSize);
    // line: the next line or empty; status: 0 a line was returned, 1 no more lines.
    void GetLine(QString& line, double& status);
};

class TOCISysDbmsSql : public TOCICustomPackage {
public:
    explicit TOCISysDbmsSql(QObject* owner = nullptr);
    // Offset (from 0) of the parse error in the statement; -1 when it parses.
    double GetParseErrorPos(const QString& statement, double languageFlag);
};

class TOCISysDbmsSpace : public TOCICustomPackage {
public:
    explicit TOCISysDbmsSpace(QObject* owner = nullptr);
    void UnusedSpace(const QString& segmentOwner, const QString& segmentName, const QString& segmentType,
                     const QString& partitionName, double& totalBlocks, double& totalBytes,
                     double& unusedBlocks, double& unusedBytes, double& lastUsedExtentFileId,
                     double& lastUsedExtentBlockId, double& lastUsedBlock);
};

class TOCISysDbmsSharedPool : public TOCICustomPackage {
public:
    explicit TOCISysDbmsSharedPool(QObject* owner = nullptr);
    void Keep(const QString& name, const QString& flag);
    void Unkeep(const QString& name, const QString& flag);
};
