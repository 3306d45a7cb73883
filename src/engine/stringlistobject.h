// The script object behind TStringList, also the string lists that other native
// classes hand out (a list box's Items, a memo's Lines): those set [onChange] and
// hear of every change a script makes, after it is made.
#pragma once

#include "library.h"
#include "rt/stringlist.h"

#include <functional>

namespace tw::script {

class StringListObject final : public ScriptObject {
public:
    explicit StringListObject(const ClassRecord* cls) : ScriptObject(cls) {}
    rt::StringList list;
    std::function<void()> onChange;
    void changed()
    {
        if (onChange) onChange();
    }
};

// A new, empty TStringList of [engine].
StringListObject* newStringList(Engine& engine);

} // namespace tw::script
