/*
 * Binds an updater's work to the platform's dispatch functions, with a repeating timer built here.
 */
#include "update/UpdateQueues.h"

#include "platform/Dispatch.h"

#include <QTimer>

namespace tavimo {

UpdateQueues systemUpdateQueues() {
    return {&dispatch::background, &dispatch::onMain, &dispatch::after,
            [](double seconds, QObject* context, std::function<void()> work) {
                auto* timer = new QTimer(context);
                // Whole milliseconds, any fraction cut off: 600 seconds becomes 600000.
                timer->setInterval(int(seconds * 1000));
                QObject::connect(timer, &QTimer::timeout, context, std::move(work));
                timer->start();
            }};
}

} // namespace tavimo
