#pragma once

#include <QList>
#include <QString>

namespace tavimo {

// The user's ticks on a list of records that carry `selected`.

// Ticks or unticks the first record whose `key` is `value`; true when that changed
// anything (an unknown value changes nothing).
template <class T>
bool setTick(QList<T>& records, QString T::*key, const QString& value, bool selected) {
    for (T& r : records) {
        if (r.*key != value) continue;
        if (r.selected == selected) return false;
        r.selected = selected;
        return true;
    }
    return false;
}

// Gives each record of a new scan the tick of the old record with its id; the
// others keep theirs.
template <class T>
void keepTicks(QList<T>& fresh, const QList<T>& old) {
    for (T& r : fresh)
        for (const T& o : old)
            if (o.id == r.id) {
                r.selected = o.selected;
                break;
            }
}

} // namespace tavimo
