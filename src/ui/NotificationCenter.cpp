/*
 * Relays each posted name to its listeners as a signal.
 */
#include "ui/NotificationCenter.h"

namespace tavimo {

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}

NotificationCenter& NotificationCenter::shared() {
    // Never deleted here, so no static destructor ends it at exit.
    static NotificationCenter* instance = new NotificationCenter;
    return *instance;
}

void NotificationCenter::post(const QString& name) { emit posted(name); }

} // namespace tavimo
