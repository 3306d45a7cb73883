#include "app/namedmutex.h"

#include <QSystemSemaphore>

namespace tw::app {

NamedMutex::NamedMutex(const QString& name)
    : mName(name)
    // Open creates the object when no copy of the program has made it yet and joins
    // the existing one otherwise; its count is left alone, so no copy ever owns it.
    , mObject(std::make_unique<QSystemSemaphore>(name, 1, QSystemSemaphore::Open))
{
}

NamedMutex::~NamedMutex() = default;

bool NamedMutex::isOpen() const { return mObject->error() == QSystemSemaphore::NoError; }

QString NamedMutex::errorString() const { return isOpen() ? QString() : mObject->errorString(); }

} // namespace tw::app
