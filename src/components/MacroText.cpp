#include "components/MacroText.h"

#include <Qsci/qsciscintillabase.h>

#include <QStringList>
#include <algorithm>
#include <climits>
#include <optional>

namespace zelvar::components {

namespace {

using B = QsciScintillaBase;

// What a recorded message carries besides its number.
enum class Carries {
    Nothing,       // no text, the word parameter unused (0 when recorded)
    Number,        // no text, a line, position or flag set in the word parameter
    SelectionMode, // no text, the selection mode (0 to 3) in the word parameter
    Text,          // a text, the word parameter unused (0 when recorded)
    PositionText,  // a text, the position in the word parameter (the caret when -1)
    FlagsText,     // a text, the search flags in the word parameter
    LengthText,    // a text, its length in the word parameter
};

std::optional<Carries> recordedMessage(unsigned message)
{
    switch (message) {
    case B::SCI_REPLACESEL:
        return Carries::Text;
    case B::SCI_INSERTTEXT:
        return Carries::PositionText;
    case B::SCI_SEARCHNEXT:
    case B::SCI_SEARCHPREV:
        return Carries::FlagsText;
    case B::SCI_ADDTEXT:
    case B::SCI_APPENDTEXT:
        return Carries::LengthText;
    case B::SCI_GOTOLINE:
    case B::SCI_GOTOPOS:
        return Carries::Number;
    case B::SCI_SETSELECTIONMODE:
        return Carries::SelectionMode;
    case B::SCI_CUT:
    case B::SCI_COPY:
    case B::SCI_PASTE:
    case B::SCI_CLEAR:
    case B::SCI_CLEARALL:
    case B::SCI_SELECTALL:
    case B::SCI_SEARCHANCHOR:
    case B::SCI_LINEDOWN:
    case B::SCI_LINEDOWNEXTEND:
    case B::SCI_PARADOWN:
    case B::SCI_PARADOWNEXTEND:
    case B::SCI_LINEUP:
    case B::SCI_LINEUPEXTEND:
    case B::SCI_PARAUP:
    case B::SCI_PARAUPEXTEND:
    case B::SCI_CHARLEFT:
    case B::SCI_CHARLEFTEXTEND:
    case B::SCI_CHARRIGHT:
    case B::SCI_CHARRIGHTEXTEND:
    case B::SCI_WORDLEFT:
    case B::SCI_WORDLEFTEXTEND:
    case B::SCI_WORDRIGHT:
    case B::SCI_WORDRIGHTEXTEND:
    case B::SCI_WORDPARTLEFT:
    case B::SCI_WORDPARTLEFTEXTEND:
    case B::SCI_WORDPARTRIGHT:
    case B::SCI_WORDPARTRIGHTEXTEND:
    case B::SCI_WORDLEFTEND:
    case B::SCI_WORDLEFTENDEXTEND:
    case B::SCI_WORDRIGHTEND:
    case B::SCI_WORDRIGHTENDEXTEND:
    case B::SCI_HOME:
    case B::SCI_HOMEEXTEND:
    case B::SCI_LINEEND:
    case B::SCI_LINEENDEXTEND:
    case B::SCI_HOMEWRAP:
    case B::SCI_HOMEWRAPEXTEND:
    case B::SCI_LINEENDWRAP:
    case B::SCI_LINEENDWRAPEXTEND:
    case B::SCI_DOCUMENTSTART:
    case B::SCI_DOCUMENTSTARTEXTEND:
    case B::SCI_DOCUMENTEND:
    case B::SCI_DOCUMENTENDEXTEND:
    case B::SCI_STUTTEREDPAGEUP:
    case B::SCI_STUTTEREDPAGEUPEXTEND:
    case B::SCI_STUTTEREDPAGEDOWN:
    case B::SCI_STUTTEREDPAGEDOWNEXTEND:
    case B::SCI_PAGEUP:
    case B::SCI_PAGEUPEXTEND:
    case B::SCI_PAGEDOWN:
    case B::SCI_PAGEDOWNEXTEND:
    case B::SCI_EDITTOGGLEOVERTYPE:
    case B::SCI_CANCEL:
    case B::SCI_DELETEBACK:
    case B::SCI_TAB:
    case B::SCI_BACKTAB:
    case B::SCI_FORMFEED:
    case B::SCI_VCHOME:
    case B::SCI_VCHOMEEXTEND:
    case B::SCI_VCHOMEWRAP:
    case B::SCI_VCHOMEWRAPEXTEND:
    case B::SCI_VCHOMEDISPLAY:
    case B::SCI_VCHOMEDISPLAYEXTEND:
    case B::SCI_DELWORDLEFT:
    case B::SCI_DELWORDRIGHT:
    case B::SCI_DELWORDRIGHTEND:
    case B::SCI_DELLINELEFT:
    case B::SCI_DELLINERIGHT:
    case B::SCI_LINECOPY:
    case B::SCI_LINECUT:
    case B::SCI_LINEDELETE:
    case B::SCI_LINETRANSPOSE:
    case B::SCI_LINEREVERSE:
    case B::SCI_LINEDUPLICATE:
    case B::SCI_LOWERCASE:
    case B::SCI_UPPERCASE:
    case B::SCI_LINESCROLLDOWN:
    case B::SCI_LINESCROLLUP:
    case B::SCI_DELETEBACKNOTLINE:
    case B::SCI_HOMEDISPLAY:
    case B::SCI_HOMEDISPLAYEXTEND:
    case B::SCI_LINEENDDISPLAY:
    case B::SCI_LINEENDDISPLAYEXTEND:
    case B::SCI_LINEDOWNRECTEXTEND:
    case B::SCI_LINEUPRECTEXTEND:
    case B::SCI_CHARLEFTRECTEXTEND:
    case B::SCI_CHARRIGHTRECTEXTEND:
    case B::SCI_HOMERECTEXTEND:
    case B::SCI_VCHOMERECTEXTEND:
    case B::SCI_LINEENDRECTEXTEND:
    case B::SCI_PAGEUPRECTEXTEND:
    case B::SCI_PAGEDOWNRECTEXTEND:
    case B::SCI_SELECTIONDUPLICATE:
    case B::SCI_COPYALLOWLINE:
    case B::SCI_VERTICALCENTRECARET:
    case B::SCI_MOVESELECTEDLINESUP:
    case B::SCI_MOVESELECTEDLINESDOWN:
    case B::SCI_SCROLLTOSTART:
    case B::SCI_SCROLLTOEND:
        return Carries::Nothing;
    default:
        return std::nullopt;
    }
}

// A plain decimal number (digits only, as the macro writer writes them).
std::optional<unsigned long long> decimal(const QString& field)
{
    if (field.isEmpty() || field.size() > 20) return std::nullopt;
    for (QChar c : field)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const unsigned long long value = field.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

// The bytes the written text stands for, or nothing for a malformed one.
std::optional<QByteArray> decodeText(const QString& field)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == u'\\') {
            if (i + 2 >= field.size()) return std::nullopt;
            const int high = hexDigit(field[i + 1]), low = hexDigit(field[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            if (high == 0 && low == 0) {
                // The writer ends a text with its terminating zero byte, which the reader
                // drops. No recording holds another one, and the reader would fold zero
                // bytes together, leaving the text shorter than the length it carries.
                if (i + 3 == field.size()) return bytes;
                return std::nullopt;
            }
            bytes += char(high * 16 + low);
            i += 2;
        } else if (c.unicode() <= u' ' || c.unicode() >= 0x7F || c == u'"') {
            return std::nullopt;
        } else {
            bytes += char(c.unicode());
        }
    }
    return bytes;
}

} // namespace

std::optional<QList<MacroCommand>> parseRecordedMacro(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    const QStringList fields = text.split(u' ');
    // The largest position or flag set a recording gives: the editor's positions are
    // 32-bit here; (unsigned long)-1 is the caret for an inserted text.
    constexpr unsigned long long maxNumber = INT_MAX;
    QList<MacroCommand> commands;
    qsizetype f = 0;
    while (f < fields.size()) {
        if (f + 3 > fields.size()) return std::nullopt;
        const auto message = decimal(fields[f++]);
        const auto word = decimal(fields[f++]);
        const auto length = decimal(fields[f++]);
        if (!message || !word || !length || *message > UINT_MAX) return std::nullopt;
        const auto carries = recordedMessage(unsigned(*message));
        if (!carries) return std::nullopt;
        const bool takesText = *carries == Carries::Text || *carries == Carries::PositionText ||
                               *carries == Carries::FlagsText || *carries == Carries::LengthText;
        if (!takesText && *length != 0) return std::nullopt;
        MacroCommand command{unsigned(*message), *word, {}};
        if (*length > 0) {
            if (f >= fields.size()) return std::nullopt;
            const auto bytes = decodeText(fields[f++]);
            if (!bytes || qsizetype(*length) != bytes->size()) return std::nullopt;
            command.text = *bytes;
        }
        switch (*carries) {
        case Carries::Nothing:
        case Carries::Text:
        case Carries::Number:
        case Carries::FlagsText:
            if (*word > maxNumber) return std::nullopt;
            break;
        case Carries::SelectionMode:
            if (*word > 3) return std::nullopt;
            break;
        case Carries::PositionText:
            if (*word > maxNumber && *word != MacroCaret) return std::nullopt;
            break;
        case Carries::LengthText:
            if (*word != *length) return std::nullopt;
            break;
        }
        commands << command;
    }
    return commands;
}

bool isRecordedMacroText(const QString& text)
{
    return parseRecordedMacro(text).has_value();
}

void playRecordedMacro(QsciScintillaBase& editor, const QList<MacroCommand>& commands)
{
    for (const MacroCommand& c : commands) {
        unsigned long word = static_cast<unsigned long>(c.word);
        // A recorded place may lie past the end of the text played in: the end stands
        // for it (the editor does not survive a text inserted past its end).
        if (c.message == B::SCI_INSERTTEXT && c.word != MacroCaret) {
            const long end = editor.SendScintilla(B::SCI_GETLENGTH);
            word = static_cast<unsigned long>(
                std::min<unsigned long long>(c.word, static_cast<unsigned long long>(end)));
        }
        editor.SendScintilla(c.message, word, c.text.constData());
    }
}

} // namespace zelvar::components
