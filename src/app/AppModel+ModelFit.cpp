// The GPU's memory figure and the sizing rules for local models that the AI-model
// views and the tick read from the hub.
#include "app/AppModel.h"

#include "app/GPUMemory.h"
#include "models/ModelFit.h"

namespace tavimo {

double AppModel::gpuMemoryLimitGB() const { return GPUMemory::limitGB(gpuWiredLimitMB_, hardware_.ramGB); }

double AppModel::modelBudgetGB() const { return tavimo::modelBudgetGB(hardware_, gpuMemoryLimitGB()); }

ModelFit AppModel::modelFit(double sizeGB) const { return tavimo::modelFit(sizeGB, hardware_, gpuMemoryLimitGB()); }

} // namespace tavimo
