// The Ollama server's answers: the loaded models ("api/ps"), the installed ones
// ("api/tags") and the parameter counts inside them.
#include "models/Ollama.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)Ollama::parseLoaded(body);
    const Ollama::Installed installed = Ollama::parseInstalled(body);
    for (const double params : installed.params)
        if (!std::isfinite(params) || params < 0) std::abort();
    if (const auto params = Ollama::parseParamsB(QString::fromUtf8(body)))
        if (!std::isfinite(*params) || *params < 0) std::abort();
    return 0;
}
