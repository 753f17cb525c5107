#pragma once
// Errors of the database pack: EDatabaseError for every failure of the pack, and
// EOCINativeError for an error the server (or the client library) reported.

#include <QList>
#include <QString>
#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message);
    ~EDatabaseError() override;
    QString Message() const { return message_; }

private:
    QString message_;
};

// One error record as the client library gives it.
struct TOCIErrorItem {
    int ErrorCode = 0; // 942 for ORA-00942
    QString Message;   // as the server reports it, "ORA-00942: ..."
};

class EOCINativeError : public EDatabaseError {
public:
    EOCINativeError(int errorCode, const QString& message, int errorPos = -1,
                    QList<TOCIErrorItem> items = {});
    ~EOCINativeError() override;
    // Server code of the first error record.
    int ErrorCode() const { return code_; }
    // Character offset of the error in the statement text (from 0), or -1.
    int ErrorPos() const { return pos_; }
    const QList<TOCIErrorItem>& Errors() const { return items_; }

private:
    int code_;
    int pos_;
    QList<TOCIErrorItem> items_;
};

namespace zelvar::oci {
// Server codes the pack itself reacts to.
constexpr int kUserCancel = 1013;
} // namespace zelvar::oci
