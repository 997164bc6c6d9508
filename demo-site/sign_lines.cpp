/*
 * Turns the query of a picture address into the four lines of a sign and gives up at the first
 * fault it finds. ParseSignLines cuts the query at '&', finds the line number of a key, decodes
 * the value and then checks the decoded text, so the line limit counts characters rather than
 * their percent codes.
 */
#include "sign_lines.h"

#include <QList>
#include <QStringDecoder>

namespace plakaru::demosite {
namespace {

// Percent-decodes a query component; '+' stands for a blank, as HTML forms send it.
std::optional<QString> DecodeComponent(QByteArrayView raw) {
    QByteArray bytes = raw.toByteArray();
    // The blanks are put in before percent decoding, so that a plus sent as %2B survives:
    // "a+b%2Bc" becomes "a b+c".
    bytes.replace('+', ' ');
    bytes = QByteArray::fromPercentEncoding(bytes);
    // Stateless makes a character cut off at the end count as an error. The conversion to QString
    // does the decoding, so hasError() has to come after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

bool HasControlCharacter(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    }
    return false;
}

// Why a decoded line cannot go on a sign, or nullptr when it can.
const char* LineProblem(const std::optional<QString>& text) {
    if (!text) return "line is not UTF-8";
    if (text->size() > kMaxLineLength) return "line too long";
    if (HasControlCharacter(*text)) return "control character in line";
    return nullptr;
}

// 0..3 for "l1".."l4", -1 otherwise.
int LineIndex(QByteArrayView key) {
    if (key.size() != 2 || key[0] != 'l' || key[1] < '1' || key[1] > '4') return -1;
    return key[1] - '1';
}

}  // namespace

std::optional<SignLines> ParseSignLines(QByteArrayView query, QByteArray& error) {
    if (query.size() > kMaxQueryBytes) {
        error = "query too long";
        return std::nullopt;
    }
    SignLines lines;
    std::array<bool, 4> seen{};
    for (QByteArrayView pair : query.toByteArray().split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        // A key without '=' counts as given, with an empty value.
        const QByteArrayView key = equals < 0 ? pair : pair.first(equals);
        const QByteArrayView value = equals < 0 ? QByteArrayView() : pair.sliced(equals + 1);
        const int index = LineIndex(key);
        // The index is tested first, because seen must not be read at -1.
        if (index < 0 || seen[index]) {
            error = index < 0 ? "unknown query parameter" : "line given twice";
            return std::nullopt;
        }
        seen[index] = true;
        const std::optional<QString> text = DecodeComponent(value);
        if (const char* problem = LineProblem(text)) {
            error = problem;
            return std::nullopt;
        }
        lines[index] = *text;
    }
    return lines;
}

}  // namespace plakaru::demosite
