#pragma once
// The ruler above an editor's text: a tick every column, longer ticks every 5 and
// numbers every 10 columns, following the horizontal scroll, with the caret's column
// marked. It lies at the same left edge as the editor's text area.
#include <QPainter>
#include <QWidget>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cmath>

// The width of one half-width column in the editor's default style, unrounded: a font of
// 13 pixels has columns of 6.5. A full-width character of the editor's font (a CJK
// monospace font) is two columns wide.
inline double editorColumnWidth(QsciScintilla* editor)
{
    static const QByteArray sample(100, '9');
    const long width = editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                             QsciScintillaBase::STYLE_DEFAULT, sample.constData());
    return std::max(1.0, double(width) / double(sample.size()));
}

class TRulerBar : public QWidget {
public:
    TRulerBar(QsciScintilla* editor, QWidget* parent) : QWidget(parent), editor_(editor)
    {
        setObjectName(QStringLiteral("Ruler"));
    }
    QColor Color;     // background; the window colour when invalid
    QColor FontColor; // ticks and numbers; the window text colour when invalid
    QColor MarkColor; // the caret's column; none when invalid

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Color.isValid() ? Color : palette().window().color());
        p.setPen(FontColor.isValid() ? FontColor : palette().windowText().color());
        const double cw = editorColumnWidth(editor_);
        int margins = 0;
        for (int m = 0; m < 5; ++m)
            margins += int(editor_->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, m));
        const int left = margins + int(editor_->SendScintilla(QsciScintillaBase::SCI_GETMARGINLEFT)) -
                         int(editor_->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET));
        const int h = height();
        // The caret's column.
        if (MarkColor.isValid()) {
            const long pos = editor_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
            const int x = int(editor_->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, pos));
            if (x >= margins && x < width()) p.fillRect(QRectF(x, h / 2, cw, h - h / 2), MarkColor);
        }
        QFont f = font();
        f.setPointSizeF(std::max(5.0, f.pointSizeF() * 0.75));
        p.setFont(f);
        for (int col = 0;; ++col) {
            const int x = left + int(std::lround(col * cw));
            if (x > width()) break;
            if (x < margins) continue;
            const int tick = col % 10 == 0 ? h : (col % 5 == 0 ? h / 2 : h / 4);
            p.drawLine(x, h - tick, x, h - 1);
            if (col % 10 == 0 && col > 0) p.drawText(x + 2, h - 3, QString::number(col));
        }
    }

private:
    QsciScintilla* editor_;
};
