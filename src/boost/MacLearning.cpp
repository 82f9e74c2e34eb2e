#include "boost/MacLearning.h"

#include "platform/Defaults.h"

namespace tavimo {

MacLearning::MacLearning(Defaults* defaults) : defaults_(defaults) {}

Defaults& MacLearning::defaults() const { return defaults_ ? *defaults_ : Defaults::shared(); }

MacLearning& MacLearning::shared() {
    static MacLearning instance;
    return instance;
}

bool MacLearning::learnRestarts() const { return defaults().boolValue(QStringLiteral("learnRestarts"), true); }

void MacLearning::setLearnRestarts(bool on) { defaults().setBool(QStringLiteral("learnRestarts"), on); }

void MacLearning::notePicked(const QString&) {}

void MacLearning::noteBoostEnded(const QString&, bool, double) {}

} // namespace tavimo
