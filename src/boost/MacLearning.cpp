#include "boost/MacLearning.h"

#include "platform/Defaults.h"

namespace tavimo {

MacLearning::MacLearning(Defaults& defaults) : defaults_(defaults) {}

MacLearning& MacLearning::shared() {
    static MacLearning instance(Defaults::shared());
    return instance;
}

bool MacLearning::learnRestarts() const { return defaults_.boolValue(QStringLiteral("learnRestarts"), true); }

void MacLearning::setLearnRestarts(bool on) { defaults_.setBool(QStringLiteral("learnRestarts"), on); }

void MacLearning::notePicked(const QString&) {}

void MacLearning::noteBoostEnded(const QString&, bool, double) {}

} // namespace tavimo
