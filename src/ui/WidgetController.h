#pragma once

#include <QObject>

namespace tavimo {

// Owner of the desktop widget. The widget is not built yet: show and hide only
// record whether it should be on screen.
class WidgetController : public QObject {
    Q_OBJECT
public:
    explicit WidgetController(QObject* parent = nullptr);

    static WidgetController& shared();

    void show();
    void hide();
    bool isShown() const { return shown_; }

private:
    bool shown_ = false;
};

} // namespace tavimo
