#pragma once

#include <QString>

namespace tavimo {

// The desktop's short alert sounds, named as the app's messages name them ("Glass").
class SystemSound {
public:
    virtual ~SystemSound() = default;

    // Starts the sound and returns at once; a sound that cannot be played is skipped.
    virtual void play(const QString& name) = 0;

    static SystemSound& system();
};

} // namespace tavimo
