#include "CurveFilterHelpers.h"

namespace
{
// A pass-through biquad. The stages start with second-order coefficients so that the
// channel filters are sized for a biquad in prepare: JUCE's IIR filter reallocates its
// state when the coefficient order changes, which must never happen in process.
constexpr std::array<float, 6> identityBiquad { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
}

IirFilterPair::IirFilterPair()
{
    setStageCoefficients (get<0>(), identityBiquad);
    setStageCoefficients (get<1>(), identityBiquad);
    setBypassed<0> (false);
    setBypassed<1> (false);
}

IirFilterPair::~IirFilterPair() = default;

IirFilterTriple::IirFilterTriple()
{
    setStageCoefficients (get<0>(), identityBiquad);
    setStageCoefficients (get<1>(), identityBiquad);
    setStageCoefficients (get<2>(), identityBiquad);
    setBypassed<0> (false);
    setBypassed<1> (false);
    setBypassed<2> (false);
}

IirFilterTriple::~IirFilterTriple() = default;
