#include "core/ZvParamBase.h"

void ZvParamBase::buildDefaultState()
{
    parameterIdList.clear();
    for (const auto& id : parameterTable.parameterIds)
        parameterIdList.add (id);

    for (int i = 0; i < parameterIdList.size(); ++i)
    {
        treeState.addParameterListener (parameterIdList[i], this);
        parameterChanged (parameterIdList[i], parameterTable.defaultValues[(size_t) i]);
    }

    stateRoot = juce::ValueTree ("mastertree");
}
