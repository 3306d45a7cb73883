// A program that does nothing but carry the version block of the programs that link
// the application services; the version reader's tests read it from another file.
#include "app/appdata.h"

int main()
{
    return tw::app::applicationData().UserFilesFolder.isEmpty() ? 0 : 1;
}
