// Used only while the Basic front end (basic/) is not part of the build: every
// Basic unit then fails to compile with a clear message.
#include "frontend.h"

namespace tw::script {

std::unique_ptr<Unit> parseBasic(const QString&, const QString& unitName, uint16_t, std::vector<Diagnostic>& errors)
{
    errors.push_back(Diagnostic{unitName, 1, 1, QStringLiteral("The Basic dialect is not available in this build")});
    return nullptr;
}

} // namespace tw::script
