#pragma once

#include <QString>

namespace tavimo {

// The system's code-signing checks of an app before it is installed.
class CodeSigning {
public:
    virtual ~CodeSigning() = default;

    // The signing details as the system's tool prints them: "Identifier=",
    // "TeamIdentifier=" and "Authority=" lines, or a line saying the code object is
    // not signed at all.
    virtual QString signingDetails(const QString& app) = 0;
    // The strict check: the signature is good, every file matches it, nothing was
    // added and no link leads out of the app.
    virtual bool verifyStrict(const QString& app) = 0;
    // The system's own assessment of whether the app may run.
    virtual bool assess(const QString& app) = 0;

    static CodeSigning& system();
};

} // namespace tavimo
