#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace tavimo {

// The model a presenter reads: the one handed in, else the shared one from the first
// look on. Its changes reach the presenter's own `changed` signal. Used inside the
// presenter's source, where `Model` is complete.
template <class Model, class Presenter>
class FollowedModel {
public:
    explicit FollowedModel(Presenter* presenter) : presenter_(presenter) {}

    Model* get() const {
        if (!model_) follow(&Model::shared());
        return model_;
    }
    // Whether a different model is followed now.
    bool set(QObject* model) {
        auto* m = qobject_cast<Model*>(model);
        if (m == model_) return false;
        follow(m);
        return true;
    }

private:
    void follow(Model* model) const {
        QObject::disconnect(connection_);
        model_ = model;
        if (model) connection_ = QObject::connect(model, &Model::changed, presenter_, &Presenter::changed);
    }

    Presenter* presenter_;
    mutable QPointer<Model> model_;
    mutable QMetaObject::Connection connection_;
};

} // namespace tavimo
