/*
 * Trims tabs and space separators only; a line break stops the trimming, so " \n a " becomes "\n
 * a".
 */
#include "platform/HorizontalSpace.h"

namespace tavimo {

namespace {

bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

} // namespace

QString trimHorizontalSpace(QString text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start])) ++start;
    while (end > start && isHorizontalSpace(text[end - 1])) --end;
    // In a text of spaces alone, start has reached end and the result is empty.
    return text.mid(start, end - start);
}

} // namespace tavimo
