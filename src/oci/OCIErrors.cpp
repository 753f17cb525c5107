/*
 * Builds the pack's exceptions, whose message is kept both as a QString and as UTF-8 text for
 * what().
 */
#include "oci/OCIErrors.h"

EDatabaseError::EDatabaseError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

EDatabaseError::~EDatabaseError() = default;

EOCINativeError::EOCINativeError(int errorCode, const QString& message, int errorPos,
                                 QList<TOCIErrorItem> items)
    : EDatabaseError(message), code_(errorCode), pos_(errorPos), items_(std::move(items))
{
    // Errors() thus holds at least one record, even when the caller passed none.
    if (items_.isEmpty()) items_.append({errorCode, message});
}

EOCINativeError::~EOCINativeError() = default;
