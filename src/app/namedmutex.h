// A named system-wide lock object that the program holds open for its whole life, so
// that other programs (an installer, say) can tell that Tapewright runs. It is never
// waited on: a second copy of the program opens the same object and runs like the
// first.
#pragma once

#include <QString>

#include <memory>

class QSystemSemaphore;

namespace tw::app {

class NamedMutex {
public:
    explicit NamedMutex(const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    QString name() const { return mName; }
    // Whether the system object could be opened or created.
    bool isOpen() const;
    // Why it could not; empty when it is open.
    QString errorString() const;

private:
    QString mName;
    std::unique_ptr<QSystemSemaphore> mObject;
};

} // namespace tw::app
