#pragma once
// Reads a form-description file stored in its binary form ("TPF0" signature: nested
// objects with typed property values) and writes its text form:
//   object Form1: TForm1
//     Caption = 'Form1'
//     object Button1: TButton
//       ...
//     end
//   end
// Strings stay in their 8-bit (Shift-JIS) bytes; the result is bytes too.
#include <QByteArray>
#include <QString>
#include <optional>

namespace zelvar::components {

// True when the bytes start with the binary signature.
bool isBinaryFormDesc(const QByteArray& bytes);

// The text form of a binary form description; nothing when the bytes are not one
// or are damaged.
std::optional<QByteArray> formDescToText(const QByteArray& bytes);

} // namespace zelvar::components
