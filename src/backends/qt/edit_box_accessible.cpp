#include "backends/qt/edit_box_accessible.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <utility>

namespace plakaru::platform::qt {

namespace {

std::optional<QTextBoundaryFinder::BoundaryType> FinderKind(QAccessible::TextBoundaryType boundary) {
    switch (boundary) {
        case QAccessible::CharBoundary:
            return QTextBoundaryFinder::Grapheme;
        case QAccessible::WordBoundary:
            return QTextBoundaryFinder::Word;
        case QAccessible::SentenceBoundary:
            return QTextBoundaryFinder::Sentence;
        default:
            return std::nullopt;
    }
}

// Every place where an item of the kind starts or ends, in order, the text's start and end
// among them.
std::vector<int> Boundaries(const QString& text, QAccessible::TextBoundaryType boundary,
                            const std::vector<int>& lineStarts) {
    std::vector<int> places{0};
    if (const auto kind = FinderKind(boundary)) {
        QTextBoundaryFinder finder(*kind, text);
        for (int place = finder.toNextBoundary(); place > 0; place = finder.toNextBoundary())
            places.push_back(place);
    } else if (boundary == QAccessible::LineBoundary) {
        places.insert(places.end(), lineStarts.begin(), lineStarts.end());
    } else if (boundary == QAccessible::ParagraphBoundary) {
        // A paragraph takes the line feed that ends it.
        for (qsizetype feed = text.indexOf(QLatin1Char('\n')); feed >= 0;
             feed = text.indexOf(QLatin1Char('\n'), feed + 1))
            places.push_back(static_cast<int>(feed) + 1);
    }
    places.push_back(static_cast<int>(text.size()));
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

TextItem Item(const QString& text, int start, int end) {
    return {text.mid(start, end - start), start, end};
}

}  // namespace

TextItem FindTextItem(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                      ItemPlace place, const std::vector<int>& lineStarts) {
    const int length = static_cast<int>(text.size());
    if (offset < 0 || offset > length) return {};
    if (boundary == QAccessible::NoBoundary) {
        if (place == ItemPlace::At) return Item(text, 0, length);
        const int edge = place == ItemPlace::Before ? 0 : length;
        return Item(text, edge, edge);
    }
    const std::vector<int> places = Boundaries(text, boundary, lineStarts);
    // The item at the offset, as the index of its start in `places`: at the end of the text,
    // the empty item there for a character, else the last item.
    auto at =
        static_cast<std::size_t>(std::upper_bound(places.begin(), places.end(), offset) - places.begin()) - 1;
    const bool emptyAtEnd = offset == length && (boundary == QAccessible::CharBoundary || length == 0);
    if (offset == length && !emptyAtEnd) --at;
    switch (place) {
        case ItemPlace::At:
            return emptyAtEnd ? Item(text, length, length) : Item(text, places[at], places[at + 1]);
        case ItemPlace::Before:
            return at == 0 ? Item(text, 0, 0) : Item(text, places[at - 1], places[at]);
        case ItemPlace::After:
            if (emptyAtEnd || at + 2 >= places.size()) return Item(text, length, length);
            return Item(text, places[at + 1], places[at + 2]);
    }
    return {};
}

namespace {

// The answers every edit box gives alike, over the few things each kind of box tells.
class EditBoxInterface : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
public:
    explicit EditBoxInterface(QWidget* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? Readable() : QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        replaceText(0, characterCount(), text);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !ReadOnly();
        state.readOnly = ReadOnly();
        state.multiLine = MultiLine();
        state.selectableText = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType kind) override {
        if (kind == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (kind == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(kind);
    }

    void selection(int index, int* start, int* end) const override {
        const std::pair<int, int> selected = index == 0 ? Selected() : std::pair{0, 0};
        *start = selected.first;
        *end = selected.second;
    }
    int selectionCount() const override { return Selected().first < Selected().second ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) Select(cursorPosition(), cursorPosition());
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        const auto [from, to] = Range(start, end);
        Select(from, to);
    }
    QString text(int start, int end) const override {
        const auto [from, to] = Range(start, end);
        return Readable().mid(from, to - from);
    }
    int characterCount() const override { return static_cast<int>(Readable().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        return Answer(ItemPlace::Before, offset, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override {
        return Answer(ItemPlace::At, offset, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        return Answer(ItemPlace::After, offset, boundary, start, end);
    }
    // Shown in the box's font and colours: no attributes of its own.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
    // Brings the text into view by moving the caret over it, as the arrow keys would.
    void scrollToSubstring(int start, int end) override {
        const auto [from, to] = Range(start, end);
        setCursorPosition(to);
        setCursorPosition(from);
    }

    // Changes by assistive technology are made as typing makes them, and none in a read-only box.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (ReadOnly()) return;
        const auto [from, to] = Range(start, end);
        Replace(from, to, text);
    }

protected:
    // What the box lets be read of its text.
    virtual QString Readable() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool MultiLine() const = 0;
    virtual std::pair<int, int> Selected() const = 0;
    virtual void Select(int from, int to) = 0;
    virtual void Replace(int from, int to, const QString& text) = 0;
    // Where its laid-out lines start after the first.
    virtual std::vector<int> LineStarts() const = 0;

    // The range clamped into the text; an end of -1 is the text's end.
    std::pair<int, int> Range(int start, int end) const {
        const int length = characterCount();
        const int from = std::clamp(start, 0, length);
        return {from, std::clamp(end < 0 ? length : end, from, length)};
    }

    // The item of the character after `offset`'s, for measuring a character's width.
    int NextCharacter(int offset) const {
        return FindTextItem(Readable(), offset, QAccessible::CharBoundary, ItemPlace::At).end;
    }

private:
    QString Answer(ItemPlace place, int offset, QAccessible::TextBoundaryType boundary, int* start,
                   int* end) const {
        // -1 is the end of the text and -2 the caret, as assistive technology numbers them.
        if (offset == -1) offset = characterCount();
        if (offset == -2) offset = cursorPosition();
        const TextItem item = FindTextItem(Readable(), offset, boundary, place, LineStarts());
        *start = item.start;
        *end = item.end;
        return item.text;
    }
};

class LineEditInterface : public EditBoxInterface {
public:
    explicit LineEditInterface(QLineEdit* edit) : EditBoxInterface(edit) {}

    QString text(QAccessible::Text kind) const override {
        const QString given = EditBoxInterface::text(kind);
        if (given.isEmpty() && kind == QAccessible::Description) return Edit()->placeholderText();
        return given;
    }
    QAccessible::State state() const override {
        QAccessible::State state = EditBoxInterface::state();
        state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
        return state;
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }

    // Measured on the line as the box lays it out, from the caret, whose place the box reports
    // with its scrolling and margins taken in.
    QRect characterRect(int offset) const override {
        const Shown shown(Edit());
        const QTextLine line = shown.layout.lineAt(0);
        if (!line.isValid() || offset < 0 || offset >= characterCount()) return {};
        const QRect caret = Caret();
        const qreal left = line.cursorToX(offset) - line.cursorToX(Edit()->cursorPosition());
        const qreal width = line.cursorToX(NextCharacter(offset)) - line.cursorToX(offset);
        const QRect box(caret.left() + qRound(left), caret.top(), std::max(1, qRound(width)), caret.height());
        return {Edit()->mapToGlobal(box.topLeft()), box.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Edit()->mapFromGlobal(point);
        const Shown shown(Edit());
        const QTextLine line = shown.layout.lineAt(0);
        if (!line.isValid() || !Edit()->rect().contains(local) || characterCount() == 0) return -1;
        const qreal x = line.cursorToX(Edit()->cursorPosition()) + (local.x() - Caret().left());
        return std::clamp(line.xToCursor(x, QTextLine::CursorOnCharacter), 0, characterCount() - 1);
    }

protected:
    // Its text, or a star for each character of a password.
    QString Readable() const override {
        switch (Edit()->echoMode()) {
            case QLineEdit::Normal:
                return Edit()->text();
            case QLineEdit::NoEcho:
                return {};
            default:
                return QString(Edit()->text().size(), QLatin1Char('*'));
        }
    }
    bool ReadOnly() const override { return Edit()->isReadOnly(); }
    bool MultiLine() const override { return false; }
    std::pair<int, int> Selected() const override {
        if (!Edit()->hasSelectedText()) return {0, 0};
        return {Edit()->selectionStart(), Edit()->selectionEnd()};
    }
    void Select(int from, int to) override { Edit()->setSelection(from, to - from); }
    // Within the box's validator and length, as typed text is.
    void Replace(int from, int to, const QString& text) override {
        Edit()->setSelection(from, to - from);
        Edit()->insert(text);
    }
    std::vector<int> LineStarts() const override { return {}; }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    QRect Caret() const { return Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }

    // The shown text laid out on one line in the box's font.
    struct Shown {
        explicit Shown(const QLineEdit* edit) : layout(edit->displayText(), edit->font()) {
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
        }
        QTextLayout layout;
    };
};

class TextEditInterface : public EditBoxInterface {
public:
    explicit TextEditInterface(QTextEdit* edit) : EditBoxInterface(edit) {}

    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = Edit()->textCursor();
        cursor.setPosition(std::clamp(position, 0, characterCount()));
        Edit()->setTextCursor(cursor);
        Edit()->ensureCursorVisible();
    }
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount()) return {};
        const QRect here = Edit()->cursorRect(At(offset));
        const QRect next = Edit()->cursorRect(At(NextCharacter(offset)));
        const int width =
            next.top() == here.top() ? next.left() - here.left() : Edit()->fontMetrics().averageCharWidth();
        return {Edit()->viewport()->mapToGlobal(here.topLeft()), QSize(std::max(1, width), here.height())};
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Edit()->viewport()->mapFromGlobal(point);
        if (!Edit()->viewport()->rect().contains(local)) return -1;
        return Edit()->cursorForPosition(local).position();
    }

protected:
    QString Readable() const override { return Edit()->toPlainText(); }
    bool ReadOnly() const override { return Edit()->isReadOnly(); }
    bool MultiLine() const override { return true; }
    std::pair<int, int> Selected() const override {
        const QTextCursor cursor = Edit()->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    void Select(int from, int to) override {
        QTextCursor cursor = At(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        Edit()->setTextCursor(cursor);
    }
    void Replace(int from, int to, const QString& text) override {
        QTextCursor cursor = At(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
    // Every line of every paragraph as the box wraps it.
    std::vector<int> LineStarts() const override {
        std::vector<int> starts;
        for (QTextBlock block = Edit()->document()->begin(); block.isValid(); block = block.next()) {
            if (block.position() > 0) starts.push_back(block.position());
            const QTextLayout* layout = block.layout();
            for (int line = 1; layout != nullptr && line < layout->lineCount(); ++line)
                starts.push_back(block.position() + layout->lineAt(line).textStart());
        }
        return starts;
    }

private:
    QTextEdit* Edit() const { return static_cast<QTextEdit*>(widget()); }
    QTextCursor At(int position) const {
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(std::clamp(position, 0, characterCount()));
        return cursor;
    }
};

}  // namespace

QAccessibleInterface* EditBoxAccessible(const QString& className, QObject* object) {
    if (object == nullptr) return nullptr;
    if (className == QLatin1String("QLineEdit")) {
        if (auto* edit = qobject_cast<QLineEdit*>(object)) return new LineEditInterface(edit);
    } else if (className == QLatin1String("QTextEdit")) {
        if (auto* edit = qobject_cast<QTextEdit*>(object)) return new TextEditInterface(edit);
    }
    return nullptr;
}

}  // namespace plakaru::platform::qt
