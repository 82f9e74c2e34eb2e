#pragma once

#include "platform/CodeSigning.h"

namespace tavimo {

class CommandRunner;

// Code signing through the system's tools: codesign for the details and the strict
// deep check, spctl for the system's assessment.
class CodesignTools final : public CodeSigning {
public:
    explicit CodesignTools(CommandRunner& runner);

    QString signingDetails(const QString& app) override;
    bool verifyStrict(const QString& app) override;
    bool assess(const QString& app) override;

private:
    CommandRunner& runner_;
};

} // namespace tavimo
