// The GPU's memory figure and the sizing rules for local models that the AI-model
// views and the tick read from the hub.
#include "app/AppModel.h"

#include "models/ModelFit.h"

namespace tavimo {

double AppModel::gpuMemoryLimitGB() const {
    if (gpuWiredLimitMB_ && *gpuWiredLimitMB_ > 0) return *gpuWiredLimitMB_ / 1024.0;
    const double ram = hardware_.ramGB;
    return ram > 36 ? ram * 0.75 : ram * 0.67;
}

double AppModel::modelBudgetGB() const { return tavimo::modelBudgetGB(hardware_, gpuMemoryLimitGB()); }

ModelFit AppModel::modelFit(double sizeGB) const { return tavimo::modelFit(sizeGB, hardware_, gpuMemoryLimitGB()); }

} // namespace tavimo
