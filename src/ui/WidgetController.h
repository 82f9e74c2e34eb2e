#pragma once

#include <QObject>

namespace tavimo {

// Owner of the desktop widget. The widget is not built yet: show does nothing.
class WidgetController : public QObject {
    Q_OBJECT
public:
    explicit WidgetController(QObject* parent = nullptr);

    static WidgetController& shared();

    void show();
};

} // namespace tavimo
