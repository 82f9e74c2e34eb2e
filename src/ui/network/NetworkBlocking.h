#pragma once

#include "ui/network/NetworkTabText.h"

#include <QString>

namespace tavimo::network_blocking {

// Block and Unblock of one address for the whole machine, from any network view: the
// rule changes, then the rules are put into force behind one password prompt. The
// views show no outcome of their own: the rule book's message carries it, and the
// monitor's blocked list changes only after a successful apply. `Book` is the rule
// book (a recording one in tests).

// False, touching nothing, for an address the packet filter cannot take.
template <class Book>
bool blockAddress(Book& book, const QString& address) {
    if (!network_tab::isBlockableAddress(address)) return false;
    book.addRule(address, QStringLiteral("Blocked from the Network Inspector"), false);
    book.apply(QStringLiteral("Blocked ") + address + QStringLiteral("."));
    return true;
}

// A domain for every app. The apply runs only when the rule book took the domain, so
// "Blocked …" never reports a block that was not made.
template <class Book>
bool blockDomain(Book& book, const QString& domain) {
    if (!book.addRule(domain, QStringLiteral("Blocked from the Network Inspector"), false)) return false;
    book.apply(QStringLiteral("Blocked ") + domain + QStringLiteral("."));
    return true;
}

template <class Book>
void unblockAddress(Book& book, const QString& address) {
    book.unblock(address);
    book.apply(QStringLiteral("Unblocked ") + address + QStringLiteral("."));
}

} // namespace tavimo::network_blocking
