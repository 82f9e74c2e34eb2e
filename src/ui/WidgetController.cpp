#include "ui/WidgetController.h"

namespace tavimo {

WidgetController::WidgetController(QObject* parent) : QObject(parent) {}

WidgetController& WidgetController::shared() {
    static WidgetController* instance = new WidgetController;
    return *instance;
}

void WidgetController::show() { shown_ = true; }

void WidgetController::hide() { shown_ = false; }

} // namespace tavimo
