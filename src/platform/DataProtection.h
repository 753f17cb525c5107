#pragma once
// Per-user protection of secrets kept in settings files (saved passwords, saved
// connection entries). A secret is sealed with libsodium's secretbox under a key that
// lives in a file of the user's own (mode 0600) in the user's config folder, so a
// settings file copied to another user or machine does not reveal it.
//
// The protected form is a single line of text: the marker "*ZDP1*" followed by the
// URL-safe base64 (no padding) of nonce + sealed bytes. Readers tell it apart from
// older stored forms by the marker.
#include <QString>
#include <optional>

namespace zelvar::platform {

class DataProtection {
public:
    // The key file in use: the one set by setKeyFilePath, else
    // <user config folder>/Zelvar/telo.key.
    static QString keyFilePath();
    // Points the protection at another key file (tests, or a portable set-up);
    // an empty text returns to the default location.
    static void setKeyFilePath(const QString& path);

    // True when the text is in the protected form (starts with the marker).
    static bool isProtected(const QString& text);

    // Seals a text. The empty text gives the empty text. Creates the key file on
    // first use. A key file that is there but cannot be read as a key (truncated,
    // a folder, a link) is renamed aside and a new one is created, read back and
    // used: a secret is never sealed under a key that cannot be read again.
    // Gives nothing when no key can be had; callers then store nothing rather
    // than the clear text.
    static std::optional<QString> protect(const QString& plain);

    // Opens a protected text. The empty text gives the empty text. Gives nothing
    // when the text is not in the protected form, is damaged, or was sealed under
    // another key. Never creates a key file.
    static std::optional<QString> unprotect(const QString& text);

    // The last failure in plain words (no secret in it), for the caller's log.
    static QString lastError();

    // True when the key file is there but cannot be read as a key.
    static bool keyFileDamaged();

    // What the user must be told about the key file since the last call (a new key
    // file made in place of a damaged one, and where the old one went); empty
    // when nothing happened. Clears it.
    static QString takeNotice();
};

} // namespace zelvar::platform
