#pragma once
// What assistive technology reads of an edit box (QLineEdit, QTextEdit): its text, caret and
// selection, and the character, word, sentence, line or paragraph at, before or after an offset.
//
// The text items come from QTextBoundaryFinder: every boundary it reports ends one item and
// starts the next, so in Chinese text each character is a word of its own, and a run of Latin
// letters or digits one word; lines are the lines as the box lays them out. Qt's own interface
// for QLineEdit walks these boundaries in a loop that never ends at the start or the end of a
// text that does not begin or end with a word (the word at the caret in "联系QQ：10001" after
// Home, the sentence at the caret after End in any text): a screen reader asking for it there
// froze the program. Its interface for QTextEdit answers each Chinese line as one word, and
// lines before and after an offset as the whole text. This interface takes the place of both
// for every edit box of the program.

#include <QAccessible>
#include <QString>
#include <vector>

namespace plakaru::platform::qt {

// One item of a text: [start, end) in UTF-16 code units, and its text.
struct TextItem {
    QString text;
    int start = -1;
    int end = -1;
    friend bool operator==(const TextItem&, const TextItem&) = default;
};

enum class ItemPlace { Before, At, After };

// The item of the kind `boundary` at, before or after `offset` in `text`. `lineStarts` are
// where the box's laid-out lines start after the first (none: the text is one line).
//  - At: the item that holds the character at `offset`; at the end of the text the last item
//    (the last line, word, sentence), or nothing at the end for a character.
//  - Before / After: the item that ends where the item at `offset` starts, or that starts where
//    it ends; an empty item at the text's start or end when there is none.
//  - NoBoundary: the whole text is the one item.
//  - An offset outside the text gives nothing at -1, -1.
TextItem FindTextItem(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                      ItemPlace place, const std::vector<int>& lineStarts = {});

// The accessible interface of a QLineEdit or QTextEdit, or null for any other object. For the
// program's accessibility factory.
QAccessibleInterface* EditBoxAccessible(const QString& className, QObject* object);

}  // namespace plakaru::platform::qt
