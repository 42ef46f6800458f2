// Name lookup of the rule engine's registries: the first entry, in order of definition, whose
// name equals the given one ignoring ASCII case.
#pragma once
#include <cstdint>

#include "BUtlObjectVector.h"
#include "BUtlString.h"

// T has a BUtlString member name. False (index untouched) when no entry has the name.
template <class T>
bool BZynFindByName(const BUtlObjectVector<T>& entries, const BUtlString& name, uint32_t& index) {
    for (int i = 0; i < entries.Size(); ++i) {
        if (entries[i].name.CompareNoCase(name)) {
            index = static_cast<uint32_t>(i);
            return true;
        }
    }
    return false;
}
