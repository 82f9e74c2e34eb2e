#pragma once

#include <QString>
#include <functional>

namespace tavimo {

// Whether a notice comes with the desktop's usual notification sound.
enum class NoticeSound { none, standard };

// Notices the desktop shows outside the app's windows.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    // Shows a notice at once; a notice posted under the identifier of an earlier one
    // replaces it. Nothing is reported back: where the desktop shows no notices, or the
    // user turned them off, the notice is dropped.
    virtual void post(const QString& identifier, const QString& title, const QString& body, NoticeSound sound) = 0;

    static LocalNotifications& system();

    // Shows a notice another way where the desktop's notification service does not take it.
    using Fallback = std::function<void(const QString& title, const QString& body)>;
    // The system's notices hand a notice here when the service is missing or refuses it
    // (the app's shell passes its tray icon's message); none set, such a notice is dropped.
    static void setSystemFallback(Fallback fallback);
};

} // namespace tavimo
