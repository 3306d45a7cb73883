// The error that operations on lines, words and the NC program buffer raise. It
// reaches the running script as a run-time error whose text is message().
#pragma once

#include <QString>
#include <stdexcept>

namespace tw {

class OpError : public std::runtime_error {
public:
    explicit OpError(const QString& message)
        : std::runtime_error(message.toStdString()), mMessage(message) {}
    const QString& message() const { return mMessage; }

private:
    QString mMessage;
};

} // namespace tw
