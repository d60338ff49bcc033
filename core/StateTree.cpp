#include "core/ZvParamBase.h"

#include "core/DefaultStateTree.h"

void ZvParamBase::buildDefaultState()
{
    parameterIdList.clear();

    // Every parameter's default goes to the listener once, before the tree exists, so the
    // real-time records start from the same values as the host parameters.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& id = parameterTable.parameterIds[(size_t) i];

        // The tree state adds a listener only once and ignores identifiers it does not know.
        treeState.addParameterListener (id, this);
        parameterIdList.add (id);
        parameterChanged (id, parameterTable.defaultValues[(size_t) i]);
    }

    stateRoot = DefaultStateTree::build();
}
